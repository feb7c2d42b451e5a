# The screen shrinks and grows back while annotating: on the smaller screen the
# floating toolbar is pushed on whole, and once the screen is large again it
# stands at its place again, against the right edge.
source "${0%/*}/lib.sh"
require_tools xrandr

# Xvfb's screen can shrink below the size it starts with and grow back to it.
SCREEN_WIDTH=1920
SCREEN_HEIGHT=1080
start_x_server
start_window_manager
start_compositor
start_backdrop 400 300 10
add_screen_mode 1280 800
start_tray
start_program
wait_for_tray_icon
switch_annotation_on

# The never-dragged bar's place is near the top right corner; its plate covers the desktop there.
bar_at() { ! shows "$1" 50 0 200 0 12; }
wait_until 10 "the toolbar at the top right corner" bar_at 1915

set_screen_mode 1280 800
wait_until 10 "the toolbar pushed on the smaller screen" bar_at 1275

set_screen_mode 1920 1080
wait_until 10 "the toolbar back at its place on the larger screen" bar_at 1915
desktop_at() { shows "$1" 50 0 200 0 12; }
wait_until 5 "the toolbar to leave the place the smaller screen had pushed it to" desktop_at 1275
program_running || fail "the program ended"
