# On i3, whose focus follows the mouse: the drawing shows over full-screen
# slides, which keep the keyboard and take clicks once annotation is off; and
# annotation going off while the pointer rests over another window leaves the
# keyboard with the slides (full_screen_slides.sh).
source "${0%/*}/lib.sh"
start_slides_desktop() { start_i3_desktop; }
source "${0%/*}/full_screen_slides.sh"
keyboard_stays_beside_another_window
program_running || fail "the program ended"
