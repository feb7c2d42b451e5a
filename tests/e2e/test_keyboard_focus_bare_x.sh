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

# The keyboard goes back as the key counter held it: should that window go, X
# sends the keyboard to its parent (xdotool focuses with RevertToParent).
focus_reverts_to() { xq focus-revert && [[ $XQ == "$1" ]]; }
xdotool windowfocus "$KEY_COUNTER"
focus_reverts_to parent || fail "the key counter holds the keyboard reverting to $XQ before the text"
text_typed_at 700 450
focus_reverts_to parent || fail "the keyboard went back reverting to $XQ, not as the key counter held it"

# The key counter goes (minimised, as far as a bare X server knows) while text
# is typed: the keyboard goes where X would have sent it from there, to the
# root, and does not stay with the overlay, which refuses it.
[[ $(xwininfo -root) =~ Window\ id:\ (0x[0-9a-f]+) ]] || fail "no root window"
ROOT=$((BASH_REMATCH[1]))
root_has_the_keyboard() { xq focus && [[ $XQ == "$ROOT" ]]; }
xdotool mousemove 700 350 click 1
wait_until 5 "the text field to take the keyboard" overlay_has_the_keyboard
xdotool type mm
xdotool windowunmap --sync "$KEY_COUNTER"
xdotool key Return
wait_until 5 "the keyboard to go to the root, as X sends it from the key counter" root_has_the_keyboard
wait_until 5 "the text typed as the key counter went to be drawn" text_drawn 700 350
xdotool windowmap --sync "$KEY_COUNTER" windowfocus "$KEY_COUNTER"
key_reaches_counter Right ff53
program_running || fail "the program ended"
