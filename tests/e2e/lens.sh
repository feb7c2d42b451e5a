# What the lens tests share: a known desktop picture and what the lens must
# show of it. Sourced after lib.sh.

# start_backdrop <x> <y> <side> [<x> <y> <side> ...]: a green desktop with a
# red square of each side centred on each point (the pointer's hot spot is
# the pixel right of and below the point it is moved to).
start_backdrop() {
    local -a squares=()
    [[ -x $E2E_BACKDROP ]] || fail "helper '$E2E_BACKDROP' is missing"
    while (($# >= 3)); do
        squares+=($(($1 - $3 / 2)) $(($2 - $3 / 2)) "$3")
        shift 3
    done
    "$E2E_BACKDROP" 00c800 dc0000 "${squares[@]}" >"$E2E_DIR/backdrop.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 10 "the desktop picture to be painted" has_text "$E2E_DIR/backdrop.log" ready
}

# point_lens_at <x> <y>: puts the pointer there and steps it aside and back:
# a warp makes no raw motion, so the aids hear only the steps.
point_lens_at() {
    xdotool mousemove "$1" "$2" mousemove_relative 1 0 mousemove_relative -- -1 0
}

# lens_shows_square <x> <y> [<side>]: the lens sits 30 pixels right of and
# below the pointer at (x, y), on a square of that side (10 unless given)
# centred there, and shows the square magnified twice: red out to nearly the
# side from the lens's centre, green a little further.
lens_shows_square() {
    local x=$1 y=$2 side=${3:-10} cx cy inside outside
    window_viewable -name "Quorrivel Lens" || return 1
    ((WIN_X == x + 30 && WIN_Y == y + 30)) || return 1
    cx=$CENTRE_X cy=$CENTRE_Y inside=$((side - 3)) outside=$((side + 5))
    read_screen $((cx + inside)) $((cy + inside)) $((cx - inside)) $((cy - inside)) \
        $((cx + outside)) $((cy + outside)) $((cx - outside)) $((cy - outside))
    screen_near $((cx + inside)) $((cy + inside)) 220 0 0 12 &&
        screen_near $((cx - inside)) $((cy - inside)) 220 0 0 12 &&
        screen_near $((cx + outside)) $((cy + outside)) 0 200 0 12 &&
        screen_near $((cx - outside)) $((cy - outside)) 0 200 0 12
}

# switch_lens_on: the shortcut, then the capture's start.
switch_lens_on() {
    press_shortcut super+shift+x
    wait_for_setting isZoomEnabled true
    wait_for_line "Screen capture started successfully" 20
}
