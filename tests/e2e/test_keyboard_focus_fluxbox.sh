# On fluxbox: switching the aids, drawing and the toolbar's menus leave the
# keyboard with the program the user works in; the text tool's field borrows
# it while text is typed (keyboard_focus.sh).
source "${0%/*}/lib.sh"
E2E_WINDOW_MANAGER=fluxbox
source "${0%/*}/keyboard_focus.sh"
