# An X server without MIT-SHM: the lens reads the screen with GetImage instead,
# magnifies what is under the pointer, and the program keeps running.
source "${0%/*}/lib.sh"
source "${0%/*}/lens.sh"

E2E_XVFB_ARGS=(-extension MIT-SHM)
start_desktop
start_backdrop 400 300 10
start_program
wait_for_tray_icon

switch_lens_on
point_lens_at 400 300
wait_until 10 "the lens to magnify the square under the pointer" lens_shows_square 400 300
wait_for_line "The X server offers no shared-memory images (MIT-SHM); the lens reads the screen with GetImage"

press_shortcut super+shift+x
wait_for_setting isZoomEnabled false
wait_for_line "Screen capture stopped"
program_running || fail "the program ended"
