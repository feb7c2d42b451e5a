# A drag on the overlay leaves a stroke in the default colour; the clear
# shortcut removes it again.
source "${0%/*}/lib.sh"

start_desktop
start_program
wait_for_tray_icon

switch_annotation_on

drag 300 500 700 500
stroke_drawn() { shows 500 500 "${CYAN[@]}"; }
wait_until 5 "the stroke to appear in the default colour" stroke_drawn
shows 500 520 "${CYAN[@]}" && fail "the stroke is wider than its line width"

press_shortcut super+shift+c
wait_while 5 "the clear shortcut to remove the stroke" stroke_drawn

# With annotation off the drawing stays on screen, and clicks pass through.
drag 300 450 700 450
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false
shows 500 450 "${CYAN[@]}" || fail "the drawing vanished when annotation was switched off"
program_running || fail "the program ended"
