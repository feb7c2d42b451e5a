# The global pointer monitor hears relative moves and every button press on
# the whole screen, over other windows too, and reports where the pointer is.
source "${0%/*}/lib.sh"
[[ -x $E2E_POINTER_PROBE ]] || fail "helper pointer_probe is missing"

start_desktop notray
PROBE_OUT="$E2E_DIR/probe.out"
"$E2E_POINTER_PROBE" >"$PROBE_OUT" 2>"$E2E_DIR/probe.log" &
E2E_PIDS+=($!)
wait_until 30 "the probe to listen" has_line "$PROBE_OUT" ready

xdotool mousemove 400 300
# An absolute move is a warp without raw events: the monitor stays quiet.
nap 0.3
count_lines "$PROBE_OUT" "moved*"
((COUNT == 0)) || fail "a warp was reported as a move"
xdotool mousemove_relative 25 10
wait_until 10 "the move to be heard at its end point" has_line "$PROBE_OUT" "moved 425 310"

xdotool click 1
wait_until 10 "the left press" has_line "$PROBE_OUT" "down 0 425 310"
xdotool mousemove_relative -- -100 50 click 3
wait_until 10 "the right press where the pointer went" has_line "$PROBE_OUT" "down 1 325 360"
xdotool click 2 click 5
wait_until 10 "the middle press" has_line "$PROBE_OUT" "down 2 325 360"
nap 0.3
count_lines "$PROBE_OUT" "down*"
((COUNT == 3)) || fail "each press is heard once and the wheel not at all: $(grep '^down' "$PROBE_OUT")"
