# On openbox with a compositor and a task bar: the drawing shows over
# full-screen slides, which keep the keyboard and take clicks once annotation
# is off (full_screen_slides.sh).
source "${0%/*}/lib.sh"
source "${0%/*}/full_screen_slides.sh"
