# Without a compositing manager the clear windows are shaped to what they
# draw: the drawing shows in full colour and the desktop around it shows as it
# is; the spotlight is a solid dim grey around a clear circle. A compositor
# that starts or stops mid-run switches them over.
source "${0%/*}/lib.sh"

start_desktop nocompositor
# A green desktop with one 10x10 red square whose centre is at (400, 300).
start_backdrop 400 300 10
start_program
wait_for_tray_icon
wait_for_line "No compositing manager: clear windows are shaped"

desktop_shows() { shows "$@" 12; }
stroke_at() { shows "$1" "$2" "${CYAN[@]}"; }

# Annotating, a press anywhere on the overlay draws, though only the drawing shows.
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
drag 300 500 700 500
wait_until 5 "the first stroke to appear" stroke_at 500 500
drag 900 200 900 600
wait_until 5 "a stroke begun on the clear part of the overlay" stroke_at 900 400
desktop_shows 600 300 0 200 0 || fail "the overlay hides the desktop while annotating"

press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false
stroke_at 500 500 || fail "the drawing vanished when annotation was switched off"
desktop_shows 1000 300 0 200 0 || fail "the overlay blacks out the desktop"
desktop_shows 400 300 220 0 0 || fail "the desktop's own picture does not show"

# The spotlight: a solid grey (black at 0.7 over mid-grey) around a clear circle.
xdotool mousemove 400 300
press_shortcut super+shift+l
wait_for_setting isSpotlightEnabled true
wait_until 10 "the desktop far from the pointer to be covered in grey" desktop_shows 1000 650 38 38 38
desktop_shows 400 300 220 0 0 || fail "the pointer's spot was covered"
desktop_shows 430 300 0 200 0 || fail "a point inside the circle was covered"

# A compositor starts: the spotlight dims what lies below it, and its circle
# follows the pointer.
start_compositor
wait_until 10 "the spotlight to dim the desktop to about 30%" desktop_shows 1000 650 0 60 0
desktop_shows 430 300 0 200 0 || fail "the circle was covered once the compositor started"
xdotool mousemove_relative -- 600 0
wait_until 10 "the old spot to be dimmed after the pointer left" desktop_shows 430 300 0 60 0
desktop_shows 1030 300 0 200 0 || fail "the circle did not follow the pointer under the compositor"
press_shortcut super+shift+l
wait_for_setting isSpotlightEnabled false
wait_until 10 "the screen to come back undimmed" desktop_shows 1000 650 0 200 0
stroke_at 500 500 || fail "the drawing vanished when the compositor started"

# And stops again with the spotlight on: grey around the circle again, and
# nothing turns black.
press_shortcut super+shift+l
wait_for_setting isSpotlightEnabled true
wait_until 10 "the spotlight to dim the desktop again" desktop_shows 1000 650 0 60 0
stop_compositor
wait_until 5 "the spotlight to turn grey once the compositor stopped" desktop_shows 1000 650 38 38 38
# On a busy machine the circle shows clear a moment after the rest turns grey.
wait_until 5 "the circle to be clear once the compositor stopped" desktop_shows 1030 300 0 200 0
xdotool mousemove_relative -- -600 0
wait_until 10 "the circle to follow the pointer without the compositor" desktop_shows 430 300 0 200 0
desktop_shows 1030 300 38 38 38 || fail "the old spot stayed clear"
press_shortcut super+shift+l
wait_for_setting isSpotlightEnabled false
wait_until 5 "the drawing to show again once the compositor stopped" stroke_at 500 500
wait_until 5 "the desktop to show around the drawing once the compositor stopped" desktop_shows 1000 300 0 200 0
program_running || fail "the program ended"
