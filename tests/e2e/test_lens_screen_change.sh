# The screen changes size while the spotlight and the lens are on: the
# spotlight covers the screen as it is now, the lens stays beside the pointer
# and magnifies what is under it, and standard output stays quiet.
source "${0%/*}/lib.sh"
source "${0%/*}/lens.sh"
require_tools xrandr

# Xvfb's screen can shrink below the size it starts with and grow back to it.
SCREEN_WIDTH=1920
SCREEN_HEIGHT=1080
# The desktop picture is as large as the largest screen; the panel comes after
# the first change, as it restarts on every change.
start_x_server
start_window_manager
start_compositor
start_backdrop 400 300 10 1500 700 20
add_screen_mode 1280 800
set_screen_mode 1280 800
start_tray
start_program
wait_for_tray_icon

press_shortcut super+shift+l
wait_for_setting isSpotlightEnabled true
switch_lens_on
# With the spotlight on, the lens comes beside the pointer at its next move.
point_lens_at 400 300
wait_until 10 "the lens to magnify the square under the pointer" lens_shows_square 400 300
file_lines "$E2E_OUT"
before=${#FILE_LINES[@]}

# Larger: the new part of the screen is dimmed too, and the lens follows the
# pointer there instead of being held on the old screen.
set_screen_mode 1920 1080
point_lens_at 1500 700
wait_until 10 "the lens to magnify the square under the pointer on the larger screen" lens_shows_square 1500 700 20
wait_until 10 "the spotlight to dim the new part of the screen" shows 1800 150 0 60 0 12
has_line "$E2E_OUT" "Stream configuration: 1920x1080, scale: 1.0" || fail "the capture did not restart at the new size"

# Back to the smaller screen: the lens magnifies the right place again.
set_screen_mode 1280 800
point_lens_at 400 300
wait_until 10 "the lens to magnify the square after the screen shrank" lens_shows_square 400 300
nap 1

file_lines "$E2E_OUT"
changes=("${FILE_LINES[@]:before}")
((${#changes[@]} <= 30)) || fail "${#changes[@]} lines for two screen changes: ${changes[*]:0:10}"
count_lines "$E2E_OUT" "*is outside image bounds*"
((COUNT <= 1)) || fail "a frame fault was written $COUNT times"
count_lines "$E2E_OUT" "Stream configuration: *"
((COUNT <= 4)) || fail "the capture was set up $COUNT times for two screen changes"
program_running || fail "the program ended"
