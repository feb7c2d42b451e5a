# Without a tray host the program says so once, still works through its
# shortcuts, and its icon appears as soon as a tray starts.
source "${0%/*}/lib.sh"

start_desktop notray
start_program
wait_for_line "AppDelegate: no system tray available; the status icon appears when one starts"
file_lines "$E2E_OUT"
((${#FILE_LINES[@]} == 1)) || fail "expected one line of output, got: $(cat "$E2E_OUT")"

press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false

start_tray
wait_for_tray_icon 10
program_running || fail "the program ended"
