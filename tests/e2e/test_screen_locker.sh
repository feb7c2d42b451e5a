# A screen locker (a window another program leaves unmanaged, over the whole
# screen) that comes while the whiteboard is on stays above the drawing: no
# stroke and no whiteboard shows over it, while another program's window is
# activated beneath it, while annotation goes off and on, and after the
# whiteboard goes (taking the drawing with it). Once it goes, drawing shows again.
source "${0%/*}/lib.sh"

start_desktop
start_program
wait_for_tray_icon
start_key_counter

switch_annotation_on
drag 300 400 700 400
stroke_shown() { shows 500 400 "${CYAN[@]}"; }
wait_until 5 "the stroke to show" stroke_shown
press_shortcut super+shift+w
wait_for_setting isWhiteboardMode true
WHITEBOARD=(242 242 242 14)
wait_until 5 "the whiteboard to show" shows 100 300 "${WHITEBOARD[@]}"

LOCKER=(30 30 90)
"$E2E_BACKDROP" --on-top 1e1e5a 1e1e5a 0 0 1 >"$E2E_DIR/locker.log" 2>&1 &
LOCKER_PID=$!
E2E_PIDS+=("$LOCKER_PID")
wait_until 10 "the locker to be painted" has_text "$E2E_DIR/locker.log" ready
# covered: the locker's colour on the stroke, on the whiteboard and where the toolbar sits.
covered() { shows 500 400 "${LOCKER[@]}" && shows 100 300 "${LOCKER[@]}" && shows 1100 50 "${LOCKER[@]}"; }
# locker_shows <when>: covered, for a while.
locker_shows() {
    local i
    for ((i = 0; i < 10; i++)); do
        covered || fail "the drawing shows over the locker $1"
        nap 0.1
    done
}
# Painted is not yet shown: the compositor, busy or slow, puts the locker on
# the screen a little later.
wait_until 5 "the locker to cover the drawing as it came" covered
locker_shows "as it came"

xdotool windowactivate "$KEY_COUNTER" 2>/dev/null || true
locker_shows "once another program's window was activated"
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
locker_shows "once annotation went off and on"
press_shortcut super+shift+w
wait_for_setting isWhiteboardMode false
locker_shows "once the whiteboard went"

stop_child "$LOCKER_PID"
drag 300 500 700 500
wait_until 5 "a stroke drawn once the locker went to show" shows 500 500 "${CYAN[@]}"
program_running || fail "the program ended"
