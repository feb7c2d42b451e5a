# On openbox: the keyboard the text tool's field borrows goes back only while
# the field still holds it, and so that the program's menus keep working.
# Another window clicked while text is typed keeps the keyboard; a click on
# the toolbar right after Return opens a menu that stays open; the slides
# minimised while text is typed leave the keyboard with no window of the
# program's, and take it again as they come back.
source "${0%/*}/lib.sh"

start_accessibility_bus # the toolbar's and the settings window's buttons are found by their names
start_desktop
start_program
wait_for_tray_icon
start_key_counter
key_reaches_counter Right ff53

counter_takes_the_keyboard() {
    xdotool windowactivate "$KEY_COUNTER" 2>/dev/null || true
    wait_until 5 "the key counter to hold the keyboard" key_counter_active
}

annotate_and_find_overlay
click_control "push button" "Pen"
wait_until 5 "the tool menu to open" menu_is_open
xdotool key Down Down Down Down Return # Pen, Highlighter, Eraser, Text
wait_for_setting selectedTool text
wait_while 5 "the tool menu to close" menu_is_open
key_counter_active || fail "the tool menu took the keyboard from the key counter (active: $XQ)"

overlay_has_the_keyboard() { xq focus && [[ $XQ == "$OVERLAY" ]]; }
settings_have_the_keyboard() { holds_the_keyboard "$SETTINGS"; }
# start_text <x> <y>: a click there opens the text field, which takes the keyboard.
start_text() {
    xdotool mousemove "$1" "$2" click 1
    wait_until 5 "the text field at ($1, $2) to take the keyboard" overlay_has_the_keyboard
    xdotool type MM
}

# Return, and right after it a click on the toolbar's tool button: its menu
# opens and stays open, the program still active.
centre=$(/usr/bin/python3 "$E2E_A11Y" centre "push button" "Text") || fail "no tool button"
read -r tool_x tool_y <<<"$centre"
start_text 150 350
xdotool key Return mousemove "$tool_x" "$tool_y" click 1
wait_until 5 "the tool menu to open right after Return" menu_is_open
nap 0.5 # Qt closes its menus a while after it takes the program for inactive
menu_is_open || fail "the tool menu opened right after Return closed by itself"
xdotool key Escape
wait_while 5 "the tool menu to close" menu_is_open
wait_until 5 "the text ended by Return to be drawn" text_drawn 150 350
counter_takes_the_keyboard

# The settings window, beside which text is typed; then the key counter takes
# the keyboard back, as the presenter's slides would.
open_preferences
SETTINGS=$WINDOW_ID
window_info -id "$SETTINGS" || fail "the settings window went away"
((WIN_X > 300)) || fail "the settings window leaves no room beside it (at x $WIN_X)"
counter_takes_the_keyboard

# The settings window clicked while text is typed: the text ends there, and
# the keyboard stays with the window clicked.
start_text 150 250
click_control "push button" "About"
wait_until 5 "the settings window to take the keyboard where it was clicked" settings_have_the_keyboard
wait_until 5 "the text ended by the click to be drawn" text_drawn 150 250
nap 0.5 # time for a give-back to arrive
settings_have_the_keyboard || fail "the keyboard left the settings window clicked while typing (focus: $XQ)"
counter_takes_the_keyboard

# The key counter minimised while text is typed: the keyboard does not stay
# with the overlay, which refuses it; the text ends, and the key counter,
# brought back, takes the keyboard and hears the keys again.
start_text 150 450
xdotool windowminimize --sync "$KEY_COUNTER"
xdotool key Return
overlay_lost_the_keyboard() { ! overlay_has_the_keyboard; }
wait_until 5 "the keyboard to leave the overlay" overlay_lost_the_keyboard
wait_until 5 "the text typed as the key counter went to be drawn" text_drawn 150 450
nap 0.5 # time for a give-back to arrive
overlay_has_the_keyboard && fail "the overlay took the keyboard back with the key counter minimised"
counter_takes_the_keyboard
key_reaches_counter Right ff53
program_running || fail "the program ended"
