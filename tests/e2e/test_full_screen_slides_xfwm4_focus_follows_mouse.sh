# On xfwm4 with its compositor off and the focus following the mouse: the
# drawing shows over full-screen slides, which keep the keyboard but while the
# text tool's field borrows it, and take clicks once annotation is off; and
# annotation going off while the pointer rests over another window leaves the
# keyboard with the slides (full_screen_slides.sh).
source "${0%/*}/lib.sh"
E2E_WINDOW_MANAGER=xfwm4
E2E_FOCUS_FOLLOWS_MOUSE=1
start_slides_desktop() { start_desktop nocompositor; }
source "${0%/*}/full_screen_slides.sh"
keyboard_stays_beside_another_window
program_running || fail "the program ended"
