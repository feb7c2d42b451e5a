# On jwm with its own configuration, whose sloppy focus hands the keyboard to
# a window at every crossing of the pointer into it, even one that ends a hold
# of the pointer: switching annotation on and off leaves the keyboard with the
# program the user works in (the key counter, standing in for the slides)
# while the pointer rests over it. Switched off with the pointer over another
# window, the crossing into that window gives it the keyboard: jwm's own way,
# which the README names.
source "${0%/*}/lib.sh"
E2E_WINDOW_MANAGER=jwm
start_desktop notray # jwm's tray holds the tray icons
start_program
wait_for_program_ready
start_key_counter
xmessage -title other -geometry 300x200+800+150 other >"$E2E_DIR/other.log" 2>&1 &
E2E_PIDS+=($!)
wait_for_window other
OTHER=$WINDOW_ID
xdotool windowmove "$KEY_COUNTER" 50 150
window_info -id "$KEY_COUNTER" || fail "the key counter's window is gone"
counter_centre=("$CENTRE_X" "$CENTRE_Y")
window_info -id "$OTHER" || fail "the other window is gone"
other_centre=("$CENTRE_X" "$CENTRE_Y")
wait_until 5 "the pointer to reach the other window" pointer_lands_on "$OTHER" "${other_centre[@]}"
xdotool mousemove "${counter_centre[@]}"
wait_until 5 "the key counter to take the keyboard where the pointer went" key_counter_active
key_reaches_counter Right ff53

# The pointer at rest over the key counter: annotation on and off.
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
wait_for_window "Quorrivel Overlay"
OVERLAY=$WINDOW_ID
wait_while 5 "the overlay to take the mouse" pointer_lands_on "$KEY_COUNTER" "${counter_centre[@]}"
key_counter_active || fail "switching annotation on took the keyboard from the key counter (active: $XQ)"
# Over the other window while annotating: the overlay lies between them.
xdotool mousemove "${other_centre[@]}"
nap 0.5
key_counter_active || fail "the pointer moved over the drawing took the keyboard from the key counter"
xdotool mousemove "${counter_centre[@]}"
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false
wait_until 5 "the pointer to reach the key counter" pointer_lands_on "$KEY_COUNTER" "${counter_centre[@]}"
nap 0.5
key_counter_active || fail "switching annotation off took the keyboard from the key counter (active: $XQ)"
key_reaches_counter Right ff53

# Switched off with the pointer over the other window: jwm gives it the keyboard.
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
wait_while 5 "the overlay to take the mouse" pointer_lands_on "$OTHER" "${other_centre[@]}"
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false
other_active() { holds_the_keyboard "$OTHER"; }
wait_until 5 "jwm to hand the keyboard to the window under the pointer" other_active
program_running || fail "the program ended"
