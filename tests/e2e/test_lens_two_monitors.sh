# Two RandR monitors on one output: the lens finds its display among the
# monitors, captures that monitor alone and magnifies what is under the pointer.
source "${0%/*}/lib.sh"
source "${0%/*}/lens.sh"
require_tools xrandr

SCREEN_WIDTH=1920
SCREEN_HEIGHT=1080
# The monitors come before the panel, which restarts on every change of them.
start_x_server
start_window_manager
start_compositor
xrandr --setmonitor LEFT 960/254x1080/286+0+0 screen
xrandr --setmonitor RIGHT 960/254x1080/286+960+0 none
start_tray
start_backdrop 400 300 10
start_program
wait_for_tray_icon

switch_lens_on
point_lens_at 400 300
wait_until 10 "the lens to magnify the square under the pointer" lens_shows_square 400 300
has_line "$E2E_OUT" "Setting up screen capture for screen: LEFT" || fail "the lens is not on the main monitor"
has_line "$E2E_OUT" "Stream configuration: 960x1080, scale: 1.0" || fail "the capture is not of the monitor alone"
program_running || fail "the program ended"
