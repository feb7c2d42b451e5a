# "Quit" in the tray menu ends the program with status 0 and gives every
# shortcut back to the X server.
source "${0%/*}/lib.sh"

start_desktop
start_program
wait_for_tray_icon
[[ $("$E2E_GRAB_KEY" s try || true) == refused ]] || fail "Super+Shift+S is not held while running"

# A left click opens the menu as well; Escape closes it again.
choose_from_tray_menu 1 Escape
wait_while 5 "the menu to close" menu_is_open

# A click that follows the last one within the double-click interval opens it
# too. The second click waits for the menu to close, or the menu would take it.
tray_icon_centre
nap 0.7
xdotool mousemove "$CENTRE_X" "$CENTRE_Y" click 3
wait_until 5 "the menu to open" menu_is_open
xdotool key Escape
wait_while 5 "the menu to close" menu_is_open
xdotool click 3
wait_until 5 "the menu to open on a quick second click" menu_is_open
xdotool key Escape
wait_while 5 "the menu to close" menu_is_open

choose_from_tray_menu 3 Up Return # the last item, "Quit"
wait_for_exit 10
[[ $EXIT_STATUS == 0 ]] || fail "the program exited with status $EXIT_STATUS"
keys=swhlxc
grab_results "$keys"
for ((i = 0; i < ${#keys}; i++)); do
    [[ ${GRABS[i]} == grabbed ]] || fail "Super+Shift+${keys:i:1} is still held after quitting"
done
