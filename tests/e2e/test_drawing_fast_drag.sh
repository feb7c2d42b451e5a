# A fast drag keeps every point: its moves are read in batches once per frame,
# and a corner whose move were lost would be cut off. Afterwards the overlay
# takes presses and releases as before: a second drag draws too.
source "${0%/*}/lib.sh"

start_desktop
start_program
wait_for_tray_icon

switch_annotation_on

# A zigzag of sharp corners, one move per corner, each sent once the server
# has taken the one before: moves that queue up in a busy server are merged
# by the server itself, before any client sees them.
corners=()
script=(mousemove 200 300 sleep 0.05 mousedown 1)
for ((i = 1; i <= 16; i++)); do
    x=$((200 + i * 50))
    y=$((i % 2 ? 500 : 300))
    corners+=("$x $y")
    script+=(mousemove --sync "$x" "$y")
done
script+=(sleep 0.05 mouseup 1)
xdotool "${script[@]}"

# reaches_corner <x> <y>: the line comes within 12 px of the corner straight
# above or below it (a line that skipped it passes 100 px away). The points
# looked at near every corner are read from the screen at once.
reaches_corner() {
    local d
    for ((d = 0; d <= 12; d += 2)); do
        screen_near "$1" $(($2 == 500 ? $2 - d : $2 + d)) "${CYAN[@]}" 40 && return 0
    done
    return 1
}
# The smoothed line bends towards each corner and nearly reaches it. The
# first corner only bends the first curve; the last is where it ends.
inner_corners=("${corners[@]:1:14}")
probes=()
for corner in "${inner_corners[@]}"; do
    read -r x y <<<"$corner"
    for ((d = 0; d <= 12; d += 2)); do probes+=("$x" $((y == 500 ? y - d : y + d))); done
done
corners_drawn() {
    local corner
    read_screen "${probes[@]}"
    for corner in "${inner_corners[@]}"; do
        # shellcheck disable=SC2086
        reaches_corner $corner || return 1
    done
}
wait_until 10 "every corner of the fast zigzag to be drawn" corners_drawn

drag 300 650 700 650
second_drawn() { shows 500 650 "${CYAN[@]}"; }
wait_until 10 "a second drag to draw after the fast one" second_drawn
program_running || fail "the program ended"
