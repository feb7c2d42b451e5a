# On a bare X server, with no window manager and no compositor: the keyboard
# stays with the program the user works in but for the text tool's field
# while text is typed, two texts in a row (keyboard_focus.sh). Then the
# slides take the keyboard themselves, as a click on them does, and two
# texts in a row borrow it again.
source "${0%/*}/lib.sh"
start_keyboard_desktop() { start_x_server; }
source "${0%/*}/keyboard_focus.sh"

press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
xdotool windowfocus "$KEY_COUNTER"
key_reaches_counter Right ff53
text_typed_at 700 550
text_typed_at 700 650
program_running || fail "the program ended"
