# On a bare X server, with no window manager and no compositor: mupdf's
# full-screen request goes unanswered, so the slides cover the screen and
# rise above the rest as a viewer does for itself there; the drawing shows
# over them, they keep the keyboard and take clicks once annotation is off
# (full_screen_slides.sh).
source "${0%/*}/lib.sh"
start_slides_desktop() { start_x_server; }
source "${0%/*}/full_screen_slides.sh"
