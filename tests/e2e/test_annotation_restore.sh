# A stored annotation mode comes back at start; the halo and spotlight do not,
# whatever is stored, and their first toggles follow the documented rules.
source "$(dirname "$0")/lib.sh"

start_desktop
preset_settings isAnnotationEnabled=true isCursorHaloEnabled=true isSpotlightEnabled=true
start_program

wait_for_overlay_taking_mouse 300 300
setting_is isAnnotationEnabled true || fail "annotation mode was not kept"

# The stored halo flag leads: the first toggle stores false (the halo was off anyway).
press_shortcut super+shift+h
wait_for_setting isCursorHaloEnabled false
# The spotlight manager leads: it starts off, so the first toggle switches it on and stores true.
press_shortcut super+shift+l
sleep 0.3
wait_for_setting isSpotlightEnabled true
program_running || fail "the program ended"
