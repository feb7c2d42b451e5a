# On i3, which focuses the overlay where it is clicked: switching the aids,
# drawing and the toolbar's menus leave the keyboard with the program the
# user works in; the text tool's field borrows it while text is typed
# (keyboard_focus.sh). Then without the compositor, where the overlay is
# shaped to what it draws, two texts in a row borrow it again.
source "${0%/*}/lib.sh"
start_keyboard_desktop() {
    start_i3_desktop
    start_compositor
}
source "${0%/*}/keyboard_focus.sh"

stop_compositor
wait_for_line "No compositing manager: clear windows are shaped"
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
slides_keep_the_keyboard "switching annotation on without a compositor"
text_typed_at 700 550
text_typed_at 700 650
program_running || fail "the program ended"
