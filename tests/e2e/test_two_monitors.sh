# Two RandR monitors side by side, the tray's panel along the bottom of the
# left (main) one only: the overlay stops short of that panel, so the tray
# menu opens while annotating and on the whiteboard; when the panel goes, the
# overlay takes its place. The lens finds its display among the monitors,
# captures that monitor alone and magnifies what is under the pointer.
source "${0%/*}/lib.sh"
source "${0%/*}/lens.sh"

SCREEN_WIDTH=1920
SCREEN_HEIGHT=1080
E2E_MONITORS=("LEFT 960/254x1080/286+0+0 screen" "RIGHT 960/254x1080/286+960+0 none")
TRAY_MONITOR=1
start_desktop
start_backdrop 400 300 10
start_program
wait_for_tray_icon

switch_lens_on
point_lens_at 400 300
wait_until 10 "the lens to magnify the square under the pointer" lens_shows_square 400 300
has_line "$E2E_OUT" "Setting up screen capture for screen: LEFT" || fail "the lens does not capture the monitor under the pointer"
has_line "$E2E_OUT" "Stream configuration: 960x1080, scale: 1.0" || fail "the capture is not of the monitor alone"
press_shortcut super+shift+x
wait_for_setting isZoomEnabled false
tray_icon_centre
((CENTRE_X < 960)) || fail "the tray is not on the left monitor (icon at $CENTRE_X)"

switch_annotation_on
choose_from_tray_menu 3 Escape
wait_while 5 "the menu to close" menu_is_open
overlay_covers "0 0 960 $((SCREEN_HEIGHT - TRAY_HEIGHT))" || fail "the overlay is at $WIN_X,$WIN_Y ${WIN_W}x$WIN_H"

press_shortcut super+shift+w
wait_for_setting isWhiteboardMode true
choose_from_tray_menu 3 Escape
wait_while 5 "the menu to close" menu_is_open

stop_tray
wait_until 5 "the overlay to take the panel's place" overlay_covers "0 0 960 $SCREEN_HEIGHT"
