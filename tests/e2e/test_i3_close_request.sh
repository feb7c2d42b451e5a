# On i3, which focuses the overlay where it is clicked: i3 is asked to focus
# the window that holds the keyboard again, so that its kill binding closes
# that window (the slides), not the overlay; a close request aimed at the
# overlay itself is refused. The overlay and its drawing stay, annotation
# goes off and on as before, and the program goes on.
source "${0%/*}/lib.sh"

start_i3_desktop
start_compositor
start_program
wait_for_tray_icon
start_key_counter

stroke_shown() { shows "$1" "$2" "${CYAN[@]}"; }
# stroke <y>: annotation on, a stroke at height y over the slides; i3 focuses
# the overlay at the press, and then the slides again.
stroke() {
    if ! setting_is isAnnotationEnabled true; then
        press_shortcut super+shift+s
        wait_for_setting isAnnotationEnabled true
    fi
    wait_for_window "Quorrivel Overlay"
    OVERLAY=$WINDOW_ID
    wait_while 5 "the overlay to take the mouse" pointer_lands_on "$KEY_COUNTER" 500 "$1"
    drag 500 "$1" 700 "$1"
    wait_until 5 "the stroke at $1 to show" stroke_shown 600 "$1"
    wait_until 5 "i3 to focus the slides again after the stroke" key_counter_active
}
# The overlay is there with both strokes after <what>, and annotation goes off and on.
overlay_kept() {
    window_viewable -id "$OVERLAY" || fail "the overlay went: $1"
    stroke_shown 600 300 || fail "the first stroke went: $1"
    press_shortcut super+shift+s
    wait_for_setting isAnnotationEnabled false
    press_shortcut super+shift+s
    wait_for_setting isAnnotationEnabled true
    window_viewable -id "$OVERLAY" || fail "the overlay went with annotation off and on: $1"
    program_running || fail "the program ended: $1"
}

stroke 300
i3-msg -q '[title="^Quorrivel Overlay$"] kill' || fail "i3-msg kill"
overlay_kept "a close request aimed at it"
wait_until 5 "i3 to focus the slides again" key_counter_active

stroke 400
xdotool key alt+shift+q # i3's kill binding
slides_there() { window_info -id "$KEY_COUNTER"; }
wait_while 5 "the kill binding to close the focused window, the slides" slides_there
overlay_kept "the kill binding"
stroke_shown 600 400 || fail "the second stroke went"
