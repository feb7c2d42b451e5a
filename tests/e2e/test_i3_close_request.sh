# On i3: the window manager leaves the overlay alone. A stroke leaves the
# focus with the slides, so i3's kill binding closes them, not the overlay; a
# kill aimed at the overlay by its title finds no window among i3's. The overlay
# and its drawing stay, annotation goes off and on as before, and the program
# goes on.
source "${0%/*}/lib.sh"

start_i3_desktop
start_compositor
start_program
wait_for_tray_icon
start_key_counter

stroke_shown() { shows "$1" "$2" "${CYAN[@]}"; }
# stroke <y>: annotation on, a stroke at height y over the slides, which keep the focus.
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
    key_counter_active || fail "a stroke took the focus from the slides (active: $XQ)"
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
I3_TREE=$(i3-msg -t get_tree) || fail "i3-msg get_tree"
[[ $I3_TREE != *'"Quorrivel Overlay"'* ]] || fail "i3 manages the overlay"
i3-msg -q '[title="^Quorrivel Overlay$"] kill' || fail "i3-msg kill"
overlay_kept "a close request aimed at it"
key_counter_active || fail "the slides lost the focus (active: $XQ)"

stroke 400
xdotool key alt+shift+q # i3's kill binding
slides_there() { window_info -id "$KEY_COUNTER"; }
wait_while 5 "the kill binding to close the focused window, the slides" slides_there
overlay_kept "the kill binding"
stroke_shown 600 400 || fail "the second stroke went"
