# Two RandR monitors side by side, the tray's panel along the bottom of the
# left (main) one only: the overlay stops short of that panel, so the tray
# menu opens while annotating and on the whiteboard; when the panel goes, the
# overlay takes its place.
source "${0%/*}/lib.sh"

SCREEN_WIDTH=1920
SCREEN_HEIGHT=1080
E2E_MONITORS=("LEFT 960/254x1080/286+0+0 screen" "RIGHT 960/254x1080/286+960+0 none")
TRAY_MONITOR=1
start_desktop
start_program
wait_for_tray_icon
tray_icon_centre
((CENTRE_X < 960)) || fail "the tray is not on the left monitor (icon at $CENTRE_X)"

overlay_covers() {
    window_info -id "$OVERLAY" && [[ "$WIN_X $WIN_Y $WIN_W $WIN_H" == "$1" ]]
}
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
