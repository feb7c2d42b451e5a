# What the keyboard tests share, on any window manager: the program never
# takes the keyboard from the program the user works in (the key counter,
# standing in for a presenter's slides), but for the text tool's field while
# text is typed; then the keyboard goes back. Sourced after lib.sh, once the
# test has chosen its window manager, or defined start_keyboard_desktop to
# start a desktop other than start_desktop's.

start_accessibility_bus # the toolbar's tool button is found by its name
declare -F start_keyboard_desktop >/dev/null || start_keyboard_desktop() { start_desktop; }
start_keyboard_desktop
start_program
wait_for_program_ready
start_key_counter
key_reaches_counter Right ff53

# Whether the key counter still holds the keyboard, and its keys reach it.
slides_keep_the_keyboard() {
    key_counter_active || fail "$1 took the keyboard from the other program (active: $XQ)"
    key_reaches_counter Right ff53
}

# Annotation on, a stroke, annotation off.
annotate_and_find_overlay
# The overlay, or without a compositor the window that takes its clicks, takes the mouse.
wait_while 5 "the overlay to take the mouse" pointer_lands_on "$KEY_COUNTER" 500 300
slides_keep_the_keyboard "switching annotation on"
drag 500 300 600 350
stroke_drawn() { shows 550 325 "${CYAN[@]}"; }
wait_until 5 "the stroke to be drawn" stroke_drawn
slides_keep_the_keyboard "a stroke"
key_reaches_counter Next ff56
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false
slides_keep_the_keyboard "switching annotation off"

# The other aids, each on and off. The whiteboard brings annotation with it,
# which stays on when the whiteboard goes.
aid_window_shows() { window_viewable -name "$1"; }
for aid in "h isCursorHaloEnabled Quorrivel Halo" "l isSpotlightEnabled Quorrivel Spotlight" \
    "x isZoomEnabled Quorrivel Lens" "w isWhiteboardMode Quorrivel Overlay"; do
    read -r letter option title <<<"$aid"
    press_shortcut super+shift+"$letter"
    wait_for_setting "$option" true
    xdotool mousemove_relative 5 5 # the halo and the lens show where the pointer moves
    wait_until 10 "the window '$title' to show" aid_window_shows "$title"
    slides_keep_the_keyboard "switching $option on"
    press_shortcut super+shift+"$letter"
    wait_for_setting "$option" false
    slides_keep_the_keyboard "switching $option off"
done
setting_is isAnnotationEnabled true || fail "the whiteboard did not bring annotation mode"

# The text tool, chosen from the toolbar's menu, which holds the keyboard only while it is open.
click_control "push button" "Pen"
wait_until 5 "the tool menu to open" menu_is_open
xdotool key Down Down Down Down Return # Pen, Highlighter, Eraser, Text
wait_for_setting selectedTool text
wait_while 5 "the tool menu to close" menu_is_open
slides_keep_the_keyboard "the tool menu"

overlay_has_the_keyboard() { xq focus && [[ $XQ == "$OVERLAY" ]]; }
# No key the counter heard from the <n>th on was a letter.
no_letters_heard_since() {
    local key
    keys_heard
    for key in "${KEYS_HEARD[@]:$1}"; do
        [[ $key == 6[1-9a-f] || $key == 7[0-9a] ]] && fail "a typed letter reached the other program ($key)"
    done
    return 0
}

# text_typed_at <x> <y>: a click there opens the text field, which takes the
# keyboard while text is typed; Return ends the text and the keyboard goes back.
text_typed_at() {
    local before
    text_drawn "$1" "$2" && fail "the screen shows the stroke colour where the text goes"
    keys_heard
    before=${#KEYS_HEARD[@]}
    xdotool mousemove "$1" "$2" click 1
    wait_until 5 "the text field at ($1, $2) to take the keyboard" overlay_has_the_keyboard
    xdotool type MMMM
    xdotool key Return
    wait_until 5 "the keyboard to go back to the other program" key_counter_active
    wait_until 5 "the text typed at ($1, $2) to be drawn" text_drawn "$1" "$2"
    key_reaches_counter Right ff53
    no_letters_heard_since "$before"
}
text_typed_at 300 300

# Switching annotation off while typing ends the text, keeping it, and the keyboard goes back.
keys_heard
before=${#KEYS_HEARD[@]}
xdotool mousemove 300 500 click 1
wait_until 5 "the text field to take the keyboard" overlay_has_the_keyboard
xdotool type mm
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false
wait_until 5 "the keyboard to go back to the other program" key_counter_active
wait_until 5 "the text typed before annotation went off to be drawn" text_drawn 300 500
key_reaches_counter Right ff53
no_letters_heard_since "$before"
program_running || fail "the program ended"
