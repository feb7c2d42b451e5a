# On fluxbox: with annotation off, clicks on the overlay and on its strokes
# reach the window below it; with annotation on, the overlay takes them
# (click_through.sh). So it stays after fluxbox restarts, frames every window
# anew and stacks them again: the overlay stays out of its frames, above the
# window below it, at every later toggle.
source "${0%/*}/lib.sh"
E2E_WINDOW_MANAGER=fluxbox
start_desktop
source "${0%/*}/click_through.sh"

wait_for_window "Quorrivel Overlay"
OVERLAY=$WINDOW_ID
restart_window_manager "$KEY_COUNTER"
stroke_then_clicks $((top + 130)) "after fluxbox restarted"
stroke_then_clicks $((top + 230)) "at the next toggle after fluxbox restarted"
parent_of "$OVERLAY" && fail "fluxbox framed the overlay"
program_running || fail "the program ended"
