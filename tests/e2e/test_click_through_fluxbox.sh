# On fluxbox, which puts the overlay in a frame of its own: with annotation
# off, clicks on the overlay and on its strokes reach the window below it; with
# annotation on, the overlay takes them (click_through.sh). So it stays after
# fluxbox restarts and frames every window anew, at every later toggle.
source "${0%/*}/lib.sh"
E2E_WINDOW_MANAGER=fluxbox
start_desktop
source "${0%/*}/click_through.sh"

wait_for_window "Quorrivel Overlay"
restart_window_manager "$WINDOW_ID"
wait_until 10 "the key counter to be framed anew" parent_of "$KEY_COUNTER"
stroke_then_clicks $((top + 130)) "after fluxbox restarted"
stroke_then_clicks $((top + 230)) "at the next toggle after fluxbox restarted"
program_running || fail "the program ended"
