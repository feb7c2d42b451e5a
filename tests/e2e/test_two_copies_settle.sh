# Two copies of the program on one display (two users' sessions sharing it,
# each with its own runtime folder and settings), both annotating where no
# compositor runs: each overlay, with the window that takes its clicks, lies
# above the slides, and once they settle neither copy restacks again: the
# root's children stay where they are.
source "${0%/*}/lib.sh"

start_desktop nocompositor
start_slides 600x400+100+100
focus_slides
ROOT_LOG="$E2E_DIR/xev.out"
stdbuf -oL xev -root -event substructure >"$ROOT_LOG" 2>/dev/null &
E2E_PIDS+=($!)

preset_settings isAnnotationEnabled=true
start_program
wait_for_program_ready
SECOND_HOME="$E2E_DIR/second"
mkdir -p "$SECOND_HOME/config/Quorrivel"
mkdir -m 700 "$SECOND_HOME/runtime"
cp "$E2E_SETTINGS_FILE" "$SECOND_HOME/config/Quorrivel/"
XDG_RUNTIME_DIR="$SECOND_HOME/runtime" XDG_CONFIG_HOME="$SECOND_HOME/config" "$E2E_PROGRAM" \
    >"$E2E_DIR/second.out" 2>"$E2E_DIR/second.err" &
SECOND_PID=$!
E2E_PIDS+=("$SECOND_PID")

# two_overlays_over_the_slides: both copies' overlays show, above the slides.
two_overlays_over_the_slides() {
    local id
    OVERLAYS=$(xdotool search --name '^Quorrivel Overlay$' 2>/dev/null) || return 1
    # shellcheck disable=SC2206 # ids
    OVERLAYS=($OVERLAYS)
    ((${#OVERLAYS[@]} == 2)) || return 1
    for id in "${OVERLAYS[@]}"; do
        window_viewable -id "$id" || return 1
        xq stacked-above "$id" "$SLIDES"
        [[ $XQ == 1 ]] || return 1
    done
}
wait_until 10 "both overlays to show over the slides" two_overlays_over_the_slides

# restacks_stopped: no child of the root was configured for a second.
restacks() { count_lines "$ROOT_LOG" "ConfigureNotify event*"; }
restacks_stopped() {
    local before
    restacks
    before=$COUNT
    nap 1
    restacks
    ((COUNT == before))
}
wait_until 5 "the two copies to settle" restacks_stopped
restacks
SETTLED=$COUNT
nap 3
restacks
((COUNT == SETTLED)) || fail "the two copies went on restacking: $((COUNT - SETTLED)) changes in 3 s"
two_overlays_over_the_slides || fail "an overlay went below the slides"
program_running || fail "the first copy ended"
is_our_child "$SECOND_PID" || fail "the second copy ended"
