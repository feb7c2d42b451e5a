# On fluxbox, with its tool bar's task list: the drawing shows over
# full-screen slides, which keep the keyboard and take clicks once annotation
# is off (full_screen_slides.sh).
source "${0%/*}/lib.sh"
E2E_WINDOW_MANAGER=fluxbox
source "${0%/*}/full_screen_slides.sh"
