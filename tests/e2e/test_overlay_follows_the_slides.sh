# Two RandR monitors and the order of a talk: the program is running, the
# slides are focused on the left monitor, annotation goes on (a stroke) and
# off; then the slides are moved onto the right monitor and focused there, and
# annotation goes on again: the overlay covers the right monitor, the stroke
# went with it to the same place on that monitor, and a new stroke shows
# there. No screen changes at all between the two: switching annotation on
# looks for the slides by itself. The settings window, on the left monitor, is
# never taken for the slides: while it holds the focus, annotation switched
# on by a shortcut or by its own whiteboard switch leaves the overlay and its
# drawing where they are, wherever the pointer is.
source "${0%/*}/lib.sh"

SCREEN_WIDTH=1920
SCREEN_HEIGHT=1080
E2E_MONITORS=("LEFT 960/254x1080/286+0+0 screen" "RIGHT 960/254x1080/286+960+0 none")
TRAY_MONITOR=1
start_desktop
start_accessibility_bus
start_backdrop 100 100 10
start_program
wait_for_tray_icon

start_slides 400x200+300+150
slides_on_right() { window_info -id "$SLIDES" && ((WIN_X >= 960)); }
focus_slides
xdotool mousemove 400 600 # the presenter's pointer stays on the left: the focus decides

annotate_and_find_overlay
wait_until 5 "the overlay to cover the left monitor" overlay_covers "0 0 960 $((SCREEN_HEIGHT - TRAY_HEIGHT))"
wait_until 5 "the overlay to take the mouse" pointer_lands_on "$OVERLAY" 450 950
drag 300 950 600 950
wait_until 5 "the stroke to show on the left monitor" shows 450 950 "${CYAN[@]}"
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false

# A second start opens the settings window, on the primary (left) monitor.
XDG_CONFIG_HOME="$E2E_CONFIG_HOME" "$E2E_PROGRAM" >"$E2E_DIR/second-start.out" 2>&1
wait_for_window "Quorrivel Settings"
SETTINGS=$WINDOW_ID
settings_focused() { xq active && [[ $XQ == "$SETTINGS" ]]; }
wait_until 5 "the settings window to hold the focus" settings_focused
window_info -id "$SETTINGS"
((WIN_X + WIN_W <= 960)) || fail "the settings window opened at $WIN_X,$WIN_Y ${WIN_W}x$WIN_H"
xdotool mousemove 1500 500
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
# The setting is written some time after the overlay was placed.
overlay_covers "0 0 960 $((SCREEN_HEIGHT - TRAY_HEIGHT))" || fail "the overlay went where the pointer is"
wait_until 5 "the stroke to stay on the left monitor" shows 450 950 "${CYAN[@]}"
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false

xdotool windowmove "$SLIDES" 1300 150
wait_until 5 "the slides to move to the right monitor" slides_on_right
focus_slides
xdotool mousemove 400 600

press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
wait_until 5 "the overlay to cover the right monitor" overlay_covers "960 0 960 $SCREEN_HEIGHT"
wait_until 5 "the overlay to take the mouse on the right monitor" pointer_lands_on "$OVERLAY" 1700 900
moved_stroke_shows() {
    read_screen 450 950 1410 950 && screen_near 1410 950 "${CYAN[@]}" && screen_near 450 950 0 200 0
}
wait_until 5 "the stroke to show at its place on the right monitor, and no longer on the left" moved_stroke_shows
drag 1300 800 1600 800
wait_until 5 "a new stroke to show on the right monitor" shows 1450 800 "${CYAN[@]}"
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false

# The presenter turns to the settings window on the left monitor and switches
# the whiteboard on there: it comes over the slides, drawing and all.
xdotool windowactivate "$SETTINGS"
wait_until 5 "the settings window to hold the focus" settings_focused
click_control "push button" "Annotation"
click_control "check box" "Enable Whiteboard Mode"
wait_for_setting isWhiteboardMode true
wait_for_setting isAnnotationEnabled true
overlay_covers "960 0 960 $SCREEN_HEIGHT" || fail "the whiteboard came at $WIN_X,$WIN_Y ${WIN_W}x$WIN_H"
whiteboard_over_the_slides() {
    read_screen 1800 500 1410 950 1450 800 450 950 && screen_near 1800 500 255 255 255 30 &&
        screen_near 1410 950 "${CYAN[@]}" && screen_near 1450 800 "${CYAN[@]}" && screen_near 450 950 0 200 0
}
wait_until 5 "the whiteboard and both strokes on the right monitor, the left one clear" whiteboard_over_the_slides
program_running || fail "the program ended"
