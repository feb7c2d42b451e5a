# "Toggle Whiteboard" in the tray menu turns the whiteboard and annotation on;
# a second time turns the whiteboard off and leaves annotation on.
source "$(dirname "$0")/lib.sh"

start_desktop
start_program
wait_for_tray_icon

choose_from_tray_menu 3 Down Down Return # the second item
wait_for_setting isWhiteboardMode true
wait_for_setting isAnnotationEnabled true
wait_for_overlay_taking_mouse 640 400

# The overlay covers the panel while it takes the mouse; the shortcut switches it back.
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false
choose_from_tray_menu 1 Down Down Return
wait_for_setting isWhiteboardMode false
setting_is isAnnotationEnabled false || fail "switching the whiteboard off changed annotation mode"
program_running || fail "the program ended"
