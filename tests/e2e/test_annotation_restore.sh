# A stored annotation mode comes back at start; the halo and spotlight do not,
# whatever is stored, and their first toggles follow the documented rules.
source "${0%/*}/lib.sh"

start_desktop
preset_settings isAnnotationEnabled=true isCursorHaloEnabled=true isSpotlightEnabled=true
start_program
wait_for_shortcut h

wait_for_overlay_taking_mouse 300 300
setting_is isAnnotationEnabled true || fail "annotation mode was not kept"

# The halo starts off whatever is stored, so the first toggle switches it on
# (the next pointer move shows it) and stores true.
halo_shows_after_a_move() {
    xdotool mousemove_relative 1 0
    window_viewable -name "Quorrivel Halo"
}
press_shortcut super+shift+h
wait_until 10 "the halo to show" halo_shows_after_a_move
setting_is isCursorHaloEnabled true || fail "the halo's toggle did not store true"
press_shortcut super+shift+h
wait_for_setting isCursorHaloEnabled false
# The spotlight manager leads: it starts off, so the first toggle switches it on and stores true.
press_shortcut super+shift+l
nap 0.3
wait_for_setting isSpotlightEnabled true
program_running || fail "the program ended"
