# On fluxbox, whose tool bar along the top sets no strut and is told of only
# in the work area, with the tray's panel (which sets one) along the bottom:
# the overlay keeps off both, and while annotating a click on the slides'
# button in the tool bar reaches fluxbox, which minimises the slides, and a
# second click brings them back.
source "${0%/*}/lib.sh"
E2E_WINDOW_MANAGER=fluxbox
SCREEN_WIDTH=1920
SCREEN_HEIGHT=1080
start_desktop
WORK_AREA=$(xprop -root _NET_WORKAREA)
re=' = 0, ([0-9]+), 1920, ([0-9]+)'
[[ $WORK_AREA =~ $re ]] || fail "unexpected work area: $WORK_AREA"
TOOL_BAR_HEIGHT=${BASH_REMATCH[1]}
((TOOL_BAR_HEIGHT > 0)) || fail "fluxbox's tool bar is not along the top of the work area: $WORK_AREA"
start_program
wait_for_tray_icon

# The slides, the one window with a button in the tool bar's icon bar.
start_slides 400x200+700+400

annotate_and_find_overlay
EXPECTED="0 $TOOL_BAR_HEIGHT $SCREEN_WIDTH $((SCREEN_HEIGHT - TRAY_HEIGHT - TOOL_BAR_HEIGHT))"
wait_until 5 "the overlay to cover $EXPECTED" overlay_covers "$EXPECTED"
wait_until 5 "the overlay to take the mouse" pointer_lands_on "$OVERLAY" 960 700

slides_shown() { window_viewable -id "$SLIDES"; }
xdotool mousemove 400 $((TOOL_BAR_HEIGHT / 2)) click 1
wait_while 5 "the slides to be minimised from the tool bar" slides_shown
xdotool mousemove 400 $((TOOL_BAR_HEIGHT / 2)) click 1
wait_until 5 "the slides to come back from the tool bar" slides_shown
setting_is isAnnotationEnabled true || fail "annotation went off"
pointer_lands_on "$OVERLAY" 960 700 || fail "the overlay no longer takes the mouse"
