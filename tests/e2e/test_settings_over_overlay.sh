# While annotating, the open settings window stays above the overlay, whether
# the overlay came before or after it: after a stroke drawn beside it, and on
# the whiteboard, a click on a tab reaches the window instead of drawing, and
# drawing beside it goes on.
source "${0%/*}/lib.sh"

start_desktop
start_accessibility_bus
start_program
wait_for_tray_icon

open_settings() {
    open_preferences
    SETTINGS=$WINDOW_ID
    window_info -id "$SETTINGS" || fail "the settings window went away"
    ((WIN_X > 300)) || fail "the settings window leaves no room beside it (at x $WIN_X)"
}
stroke_at() { shows 160 "$1" "${CYAN[@]}"; }

# The overlay is made after the settings window.
open_settings
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
wait_for_overlay_taking_mouse 160 400
drag 40 400 280 400
wait_until 5 "the stroke beside the settings window" stroke_at 400
click_control "push button" "Annotation"
a11y has slider "Line Width"

press_shortcut super+shift+w
wait_for_setting isWhiteboardMode true
drag 40 450 280 450
wait_until 5 "a stroke on the whiteboard" stroke_at 450
click_control "push button" "Cursor Halo"
a11y has "check box" "Enable Cursor Halo"

# The settings window is made while the overlay is there.
xdotool windowactivate --sync "$SETTINGS" key alt+F4
wait_for_line "AppDelegate: settings window closed"
open_settings
drag 40 500 280 500
wait_until 5 "a stroke beside the new settings window" stroke_at 500
click_control "push button" "About"
a11y has label "Built with Qt 6 & X11"
program_running || fail "the program ended"
