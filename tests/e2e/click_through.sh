# What the click-through tests share, on any window manager: with annotation
# off, clicks anywhere the overlay covers reach the window below it (the key
# counter, standing in for a presenter's slides), on a stroke the overlay
# still shows as beside it; with annotation on, the overlay takes them. With a
# compositor, then without one, when the overlay is shaped to what it draws.
# Sourced after lib.sh, once the test has started its desktop with a compositor.

start_program
wait_for_tray_icon
start_key_counter
window_info -id "$KEY_COUNTER" || fail "the key counter's window is gone"
click_reaches_counter "$CENTRE_X" "$CENTRE_Y"
# Strokes go across the counter's window, 40 pixels in from its sides.
left=$((WIN_X + 40)) right=$((WIN_X + WIN_W - 40)) middle=$CENTRE_X top=$WIN_Y
stroke_at() { shows "$middle" "$1" "${CYAN[@]}"; }

# stroke_then_clicks <y> <when>: annotation on, a stroke across the counter's
# window at height y that the counter does not hear; annotation off, then a
# click on the stroke and one beside it reach the counter.
stroke_then_clicks() {
    local y=$1 before
    press_shortcut super+shift+s
    wait_for_setting isAnnotationEnabled true
    counter_clicks
    before=$COUNT
    drag "$left" "$y" "$right" "$y"
    wait_until 5 "the stroke $2 to show" stroke_at "$y"
    counter_clicked "$before" || fail "a stroke drawn $2 reached the other program as a click"
    press_shortcut super+shift+s
    wait_for_setting isAnnotationEnabled false
    window_viewable -name "Quorrivel Overlay" || fail "the overlay went when annotation went off $2"
    stroke_at "$y" || fail "the stroke drawn $2 vanished when annotation went off"
    click_reaches_counter "$middle" "$y"
    click_reaches_counter "$middle" $((y + 40))
    key_counter_active || fail "the overlay took the keyboard $2 (active: $XQ)"
}

stroke_then_clicks $((top + 80)) "with a compositor"

stop_compositor
wait_for_line "No compositing manager: clear windows are shaped"
wait_until 5 "the stroke to show once the compositor stopped" stroke_at $((top + 80))
click_reaches_counter "$middle" $((top + 80))
stroke_then_clicks $((top + 180)) "without a compositor"
program_running || fail "the program ended"
