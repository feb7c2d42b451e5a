# While annotating, on the whiteboard too, the overlay leaves the panel free:
# the tray icon stays visible and its menu reachable, so "Quit" from the menu
# ends the program with status 0; the rest of the screen is the overlay's.
source "${0%/*}/lib.sh"

start_desktop
start_program
wait_for_tray_icon
PANEL_Y=$((SCREEN_HEIGHT - TRAY_HEIGHT / 2))
read_screen 300 "$PANEL_Y" 300 400
read -r -a PANEL <<<"${SCREEN["300 $PANEL_Y"]}" # the panel's own colour
read -r -a BACKGROUND <<<"${SCREEN["300 400"]}"

press_shortcut super+shift+w # the whiteboard switches annotation on as well
wait_for_setting isWhiteboardMode true
wait_for_setting isAnnotationEnabled true
wait_for_overlay_taking_mouse 640 400
pointer_lands_on "$OVERLAY" 640 $((SCREEN_HEIGHT - TRAY_HEIGHT - 2)) || fail "the overlay stops short of the panel"
whiteboard_shown() { read_screen 300 400 && fails screen_near 300 400 "${BACKGROUND[@]}"; }
wait_until 5 "the whiteboard to cover the desktop" whiteboard_shown
panel_shown() { shows 300 "$PANEL_Y" "${PANEL[@]}"; }
wait_until 5 "the panel to show below the whiteboard" panel_shown

choose_from_tray_menu 3 Escape
wait_while 5 "the menu to close" menu_is_open

press_shortcut super+shift+w
wait_for_setting isWhiteboardMode false
setting_is isAnnotationEnabled true || fail "leaving the whiteboard switched annotation off"
choose_from_tray_menu 3 Up Return # the last item, "Quit"
wait_for_exit 10
[[ $EXIT_STATUS == 0 ]] || fail "the program exited with status $EXIT_STATUS"
