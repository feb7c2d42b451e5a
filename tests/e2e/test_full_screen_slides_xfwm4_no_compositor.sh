# On xfwm4 with its compositor off: the drawing shows over full-screen slides,
# which keep the keyboard and take clicks once annotation is off
# (full_screen_slides.sh).
source "${0%/*}/lib.sh"
E2E_WINDOW_MANAGER=xfwm4
start_slides_desktop() { start_desktop nocompositor; }
source "${0%/*}/full_screen_slides.sh"
