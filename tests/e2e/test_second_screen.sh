# On a server with two screens, the program started on the second
# (DISPLAY=:N.1) makes every window of its own there: the drawing, the window
# that takes its clicks where no compositor runs, and the halo's carrier. A
# stroke shows on that screen, and the first screen holds no window of the
# program's.
source "${0%/*}/lib.sh"
E2E_XVFB_ARGS=(-screen 1 "${SCREEN_WIDTH}x${SCREEN_HEIGHT}x24")
start_x_server
FIRST_SCREEN=$DISPLAY.0
export DISPLAY=$DISPLAY.1
# The helper that answers questions about the display asks the second screen's.
stop_child "$E2E_XQ_PID"
start_x_query
start_program
wait_until 10 "the program to hold its shortcuts" shortcuts_held

press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
wait_for_window "Quorrivel Overlay"
OVERLAY=$WINDOW_ID
window_viewable -id "$OVERLAY" || fail "the overlay does not show on the second screen"
# xdotool moves the pointer on the first screen unless told otherwise.
xdotool mousemove --screen 1 300 400 mousedown 1 mousemove --screen 1 400 400 sleep 0.05 \
    mousemove --screen 1 500 400 sleep 0.05 mousemove --screen 1 700 400 mouseup 1
wait_until 5 "the stroke to show on the second screen" shows 500 400 "${CYAN[@]}"
press_shortcut super+shift+h
xdotool mousemove_relative 20 20
halo_viewable() { window_viewable -name "Quorrivel Halo"; }
wait_until 10 "the halo to show on the second screen" halo_viewable

# program_windows_on_first_screen: the windows of the program's client that
# lie on the first screen's root, in FOUND.
program_windows_on_first_screen() {
    local line id
    local -a fields
    FOUND=()
    while read -r line; do
        fields=($line)
        id=${fields[0]-}
        [[ $id == 0x* ]] || continue
        # One client's windows share the bits above the id mask the server gives every client.
        (((id & ~0x1fffff) == (OVERLAY & ~0x1fffff))) && FOUND+=("$line")
    done < <(xwininfo -display "$FIRST_SCREEN" -root -tree 2>/dev/null)
    return 0
}
program_windows_on_first_screen
((${#FOUND[@]} == 0)) || fail "windows of the program on the first screen: ${FOUND[*]}"
program_running || fail "the program ended"
