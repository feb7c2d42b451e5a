# "Preferences..." opens one settings window (its lines on standard output),
# brings it back when open, builds a new one after it was closed, and its
# "Annotation" menu switches annotation mode.
source "${0%/*}/lib.sh"

start_desktop
start_program
wait_for_tray_icon

open_preferences
wait_for_line "AppDelegate: showing settings window"
expected=$'AppDelegate: openSettings called\nAppDelegate: creating new settings window\nAppDelegate: showing settings window'
file_text "$E2E_OUT"
while [[ $FILE_TEXT == *$'\n' ]]; do FILE_TEXT=${FILE_TEXT%$'\n'}; done
[[ $FILE_TEXT == "$expected" ]] || fail "unexpected output on opening: $FILE_TEXT"
settings=$WINDOW_ID
window_info -id "$settings" || fail "the settings window went away"
[[ $WIN_W == 600 ]] || fail "the settings window is $WIN_W wide, expected 600"

choose_from_tray_menu 3 Up Up Return
wait_for_line "AppDelegate: settings window exists, bringing to front"
windows_titled "Quorrivel Settings"
((COUNT == 1)) ||
    fail "a second settings window was made"

# The window's "Annotation" menu: its first item toggles annotation mode.
window_info -id "$settings" || fail "the settings window went away"
xdotool mousemove $((WIN_X + 40)) $((WIN_Y + 10)) click 1
wait_until 5 "the Annotation menu to open" menu_is_open
xdotool key Down Return
wait_for_setting isAnnotationEnabled true
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false

# Closing through the window manager drops the window; the next open builds a new one.
xdotool windowactivate --sync "$settings" key alt+F4
wait_for_line "AppDelegate: settings window closed"
wait_while 5 "the settings window to go" window_id "Quorrivel Settings"
choose_from_tray_menu 3 Up Up Return
settings_windows_made() { count_lines "$E2E_OUT" "*creating new settings window*" && ((COUNT == 2)); }
wait_until 5 "a new settings window" settings_windows_made
wait_for_window "Quorrivel Settings"
program_running || fail "the program ended"
