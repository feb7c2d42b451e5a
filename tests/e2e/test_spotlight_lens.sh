# The spotlight dims all but a circle around the pointer; the lens shows the
# area around the pointer magnified beside it, fed by a live capture; switching
# both off gives the screen back.
source "${0%/*}/lib.sh"

start_desktop
# A green desktop with one 10x10 red square whose centre is at (400, 300).
start_backdrop 400 300 10
start_program
wait_for_tray_icon

# Pointer on the square's centre pixel (the hot spot is the pixel right and below the point).
xdotool mousemove 400 300
wait_until 10 "the desktop picture to show" shows 400 300 220 0 0

desktop_shows() { # <x> <y> <r> <g> <b>: the screen shows that colour there
    shows "$@" 12
}

press_shortcut super+shift+l
wait_for_setting isSpotlightEnabled true
wait_until 10 "the desktop far from the pointer to be dimmed to about 30%" desktop_shows 1000 650 0 60 0
desktop_shows 430 300 0 200 0 || fail "a point inside the circle was dimmed"
desktop_shows 400 300 220 0 0 || fail "the pointer's spot was dimmed"

# The circle follows the pointer.
xdotool mousemove_relative -- 500 200
wait_until 10 "the old spot to be dimmed after the pointer left" desktop_shows 430 300 0 60 0
desktop_shows 930 500 0 200 0 || fail "the circle did not follow the pointer"
xdotool mousemove_relative -- -500 -200

press_shortcut super+shift+l
wait_for_setting isSpotlightEnabled false
wait_until 10 "the screen to come back undimmed" desktop_shows 1000 650 0 200 0

press_shortcut super+shift+x
wait_for_setting isZoomEnabled true
wait_for_line "Screen capture started successfully" 20
# The lens sits 30 points right of and below the pointer: centre (400+130, 300+130).
# Magnified twice, the red square reaches 10 pixels out from the lens's centre, not 5.
xdotool mousemove_relative -- 1 0
xdotool mousemove_relative -- -1 0
wait_until 10 "the lens to show the square magnified" desktop_shows 537 437 220 0 0
desktop_shows 545 445 0 200 0 || fail "the lens shows the square larger than twice"
desktop_shows 431 331 0 0 0 || fail "the lens's black rounded corner is not where it belongs"
desktop_shows 427 437 0 200 0 || fail "the lens reaches left of where it belongs"

expected_lines=(
    "Setting up screen capture for screen: "
    "Available displays: 1"
    "Display: "
    "Using display ID: "
    "Stream configuration: ${SCREEN_WIDTH}x${SCREEN_HEIGHT}, scale: 1.0"
    "Screen capture started successfully"
)
# Each line's first appearance comes after the one before's.
file_lines "$E2E_OUT"
line_no=0
for expected in "${expected_lines[@]}"; do
    found=0
    for ((i = 0; i < ${#FILE_LINES[@]}; i++)); do
        [[ ${FILE_LINES[i]} == *"$expected"* ]] && { found=$((i + 1)); break; }
    done
    ((found > line_no)) || fail "set-up line '$expected' missing or out of order"
    line_no=$found
done

press_shortcut super+shift+x
wait_for_setting isZoomEnabled false
wait_for_line "Screen capture stopped"
wait_until 10 "the lens to go away" desktop_shows 537 437 0 200 0
program_running || fail "the program ended"
