# On openbox without a compositor, where the overlay is shaped to what it
# draws: the drawing shows over full-screen slides, which keep the keyboard
# and take clicks once annotation is off (full_screen_slides.sh).
source "${0%/*}/lib.sh"
start_slides_desktop() { start_desktop nocompositor; }
source "${0%/*}/full_screen_slides.sh"
