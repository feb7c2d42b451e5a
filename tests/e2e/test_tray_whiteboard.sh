# "Toggle Whiteboard" in the tray menu turns the whiteboard and annotation on;
# a second time turns the whiteboard off and leaves annotation on.
source "${0%/*}/lib.sh"

start_desktop
start_program
wait_for_tray_icon

# The backdrop is white at 90 % over whatever lies below.
backdrop_shown() {
    local r g b
    read_screen 200 400
    read -r r g b <<<"${SCREEN["200 400"]}"
    ((r >= 225 && g >= 225 && b >= 225))
}
backdrop_shown && fail "the desktop is already white where the backdrop is checked"

choose_from_tray_menu 3 Down Down Return # the second item
wait_for_setting isWhiteboardMode true
wait_for_setting isAnnotationEnabled true
wait_for_overlay_taking_mouse 640 400
wait_until 5 "the white backdrop to appear" backdrop_shown

# The overlay covers the panel while it takes the mouse; the shortcut switches it back.
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false
wait_while 5 "the backdrop to go with annotation mode" backdrop_shown
choose_from_tray_menu 1 Down Down Return
wait_for_setting isWhiteboardMode false
setting_is isAnnotationEnabled false || fail "switching the whiteboard off changed annotation mode"
program_running || fail "the program ended"
