# "Preferences..." opens one settings window (its lines on standard output),
# brings it back when open, builds a new one after it was closed, and its
# "Annotation" menu switches annotation mode.
source "$(dirname "$0")/lib.sh"

start_desktop
start_program
wait_for_tray_icon

choose_from_tray_menu 3 Up Up Return # "Preferences...", above "Quit"
wait_for_window "Quorrivel Settings"
wait_for_line "AppDelegate: showing settings window"
expected=$'AppDelegate: openSettings called\nAppDelegate: creating new settings window\nAppDelegate: showing settings window'
[[ $(cat "$E2E_OUT") == "$expected" ]] || fail "unexpected output on opening: $(cat "$E2E_OUT")"
settings=$(window_id "Quorrivel Settings")
width=$(xwininfo -id "$settings" | awk '/Width:/ { print $NF }')
[[ $width == 600 ]] || fail "the settings window is $width wide, expected 600"

choose_from_tray_menu 3 Up Up Return
wait_for_line "AppDelegate: settings window exists, bringing to front"
[[ $(xdotool search --name '^Quorrivel Settings$' | wc -l) == 1 ]] ||
    fail "a second settings window was made"

# The window's "Annotation" menu: its first item toggles annotation mode.
read -r left top < <(xwininfo -id "$settings" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
xdotool mousemove $((left + 40)) $((top + 10)) click 1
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
wait_until 5 "a new settings window" sh -c "[ \$(grep -c 'creating new settings window' '$E2E_OUT') = 2 ]"
wait_for_window "Quorrivel Settings"
program_running || fail "the program ended"
