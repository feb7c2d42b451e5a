# Two RandR monitors side by side, the right one the main one; the tray's
# panel lies along the bottom of the left monitor alone. tint2 sets the old
# _NET_WM_STRUT too, whose band runs along the whole bottom edge: only the
# partial strut tells that the panel leaves the right monitor alone, so the
# overlay on the main monitor covers all of it.
source "${0%/*}/lib.sh"

SCREEN_WIDTH=1920
SCREEN_HEIGHT=1080
# A leading * marks the monitor primary.
E2E_MONITORS=("LEFT 960/254x1080/286+0+0 screen" "*RIGHT 960/254x1080/286+960+0 none")
TRAY_MONITOR=1
start_desktop
start_program
wait_for_tray_icon
tray_icon_centre
((CENTRE_X < 960)) || fail "the tray is not on the left monitor (icon at $CENTRE_X)"
STRUTS=$(xprop -id "$E2E_TRAY_PANEL" _NET_WM_STRUT _NET_WM_STRUT_PARTIAL)
[[ $STRUTS == *"_NET_WM_STRUT(CARDINAL) = 0, 0, 0, $TRAY_HEIGHT"* ]] ||
    fail "the panel sets no old strut along the whole bottom edge, so this desktop no longer shows the case: $STRUTS"

xdotool mousemove 1440 540
annotate_and_find_overlay
wait_until 5 "the overlay to cover the whole right monitor" overlay_covers "960 0 960 $SCREEN_HEIGHT"
