# SIGTERM, SIGINT and SIGHUP end the program as "Quit" does: status 0, every
# shortcut given back, an option assigned just before in the settings file, and
# the one-instance socket gone.
source "${0%/*}/lib.sh"

start_desktop

# SIGTERM right after switching annotation on; the overlay showing is the sign
# that the option was assigned (its file write would follow a moment later).
start_program
wait_for_tray_icon
setting_is isAnnotationEnabled false || fail "annotation is stored as on before the shortcut"
press_shortcut super+shift+s
wait_for_window "Quorrivel Overlay"
kill -TERM "$PROGRAM_PID"
wait_for_exit 15
[[ $EXIT_STATUS == 0 ]] || fail "SIGTERM ended the program with status $EXIT_STATUS"
setting_is isAnnotationEnabled true || fail "isAnnotationEnabled is '$(setting isAnnotationEnabled)' after SIGTERM"
keys=swhlxc
grab_results "$keys"
for ((i = 0; i < ${#keys}; i++)); do
    [[ ${GRABS[i]} == grabbed ]] || fail "Super+Shift+${keys:i:1} is still held after SIGTERM"
done

# SIGINT (Ctrl+C in a terminal) the same way, right after switching annotation
# off again: the stored mode brings the overlay back, the shortcut lets the mouse through.
start_program
wait_for_overlay_taking_mouse 640 400
press_shortcut super+shift+s
wait_while 10 "the overlay to let the mouse through" pointer_lands_on "$OVERLAY" 640 400
kill -INT "$PROGRAM_PID"
wait_for_exit 15
[[ $EXIT_STATUS == 0 ]] || fail "SIGINT ended the program with status $EXIT_STATUS"
setting_is isAnnotationEnabled false || fail "isAnnotationEnabled is '$(setting isAnnotationEnabled)' after SIGINT"

# SIGHUP (the session ends, or the terminal that started it closes) 50 ms after
# switching annotation on: sooner than the settings file is written.
sockets_left() {
    local socket
    for socket in "$XDG_RUNTIME_DIR"/*.socket; do [[ -e $socket ]] && return 0; done
    return 1
}
start_program
wait_for_tray_icon
sockets_left || fail "no one-instance socket in $XDG_RUNTIME_DIR while the program runs"
setting_is isAnnotationEnabled false || fail "annotation is stored as on before the shortcut"
press_shortcut super+shift+s
wait_for_window "Quorrivel Overlay"
nap 0.05
kill -HUP "$PROGRAM_PID"
wait_for_exit 15
[[ $EXIT_STATUS == 0 ]] || fail "SIGHUP ended the program with status $EXIT_STATUS"
setting_is isAnnotationEnabled true || fail "isAnnotationEnabled is '$(setting isAnnotationEnabled)' after SIGHUP"
! sockets_left || fail "SIGHUP left the socket behind: $(ls "$XDG_RUNTIME_DIR")"

# The X server going away 50 ms after a change (the session ends without a
# signal): the program ends, and the change is in the file. Annotation is on
# from the start (stored above); the overlay letting the mouse through is the
# sign that switching it off was assigned.
start_program
wait_for_overlay_taking_mouse 640 400
press_shortcut super+shift+s
wait_while 10 "the overlay to let the mouse through" pointer_lands_on "$OVERLAY" 640 400
nap 0.05
stop_x_server
E2E_XVFB_PID=""
wait_for_exit 15
setting_is isAnnotationEnabled false ||
    fail "isAnnotationEnabled is '$(setting isAnnotationEnabled)' after the X server went away"
