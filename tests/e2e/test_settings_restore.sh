# "Preferences..." brings a minimised settings window back: shown, on top and
# holding the keyboard.
source "${0%/*}/lib.sh"

start_desktop
start_program
wait_for_tray_icon

open_preferences
settings=$WINDOW_ID
viewable() { window_viewable -id "$settings"; }
active() { [[ $(xdotool getactivewindow 2>/dev/null) == "$settings" ]]; }
wait_until 10 "the settings window to show" viewable

xdotool windowminimize "$settings"
wait_while 10 "the settings window to be minimised" viewable
# Openbox hands the focus on in more than one step after a window is
# minimised; a menu that opens between them loses the focus and closes, as it
# would for a person clicking within that moment. Click once it has settled.
wait_while 10 "the minimised window to lose the focus" active
nap 1

choose_from_tray_menu 3 Up Up Return
wait_for_line "AppDelegate: settings window exists, bringing to front"
wait_until 10 "the settings window to be restored" viewable
wait_until 10 "the settings window to be active" active
windows_titled "Quorrivel Settings"
((COUNT == 1)) || fail "a second settings window was made"
