# When the compositor stops, the overlay is shaped to its drawing at once, and
# so is the window manager's frame around it: the desktop around the drawing
# never shows black, not even while the window manager has yet to hear of the
# new shape (openbox held with SIGSTOP here).
source "${0%/*}/lib.sh"

start_desktop
start_backdrop 400 300 10 # a green desktop
start_program
wait_for_tray_icon
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
drag 300 500 700 500
stroke_shows() { shows 500 500 "${CYAN[@]}"; }
wait_until 5 "the stroke to show" stroke_shows
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false

kill -STOP "$E2E_WINDOW_MANAGER_PID"
stop_compositor
wait_for_line "No compositing manager: clear windows are shaped"
desktop_and_stroke_show() {
    read_screen 1000 300 500 650 500 500
    screen_near 1000 300 0 200 0 12 && screen_near 500 650 0 200 0 12 && screen_near 500 500 "${CYAN[@]}"
}
wait_until 5 "the desktop and the stroke to show while the window manager is held" desktop_and_stroke_show
kill -CONT "$E2E_WINDOW_MANAGER_PID"
nap 0.5
desktop_and_stroke_show || fail "the desktop or the stroke went once the window manager ran again"
program_running || fail "the program ended"
