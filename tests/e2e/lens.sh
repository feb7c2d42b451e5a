# What the lens tests share: what the lens must show of the desktop picture
# (start_backdrop). Sourced after lib.sh.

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
