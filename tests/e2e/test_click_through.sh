# With annotation off, clicks on the overlay and on its strokes reach the
# window below it; with annotation on, the overlay takes them (click_through.sh).
source "${0%/*}/lib.sh"
start_desktop
source "${0%/*}/click_through.sh"
