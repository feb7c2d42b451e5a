# A shortcut that another X client holds is refused with the "exists" status and
# one line; the other shortcuts still work, and nothing of the refused one stays grabbed.
source "${0%/*}/lib.sh"

start_desktop
"$E2E_GRAB_KEY" h hold >"$E2E_DIR/rival.out" &
rival=$!
E2E_PIDS+=("$rival")
wait_until 5 "the rival client to grab Super+Shift+H" has_line "$E2E_DIR/rival.out" grabbed

start_program
wait_for_line "Failed to register hotkey for Toggle Cursor Halo: -9878"
count_lines "$E2E_OUT" "Failed to register hotkey*"
((COUNT == 1)) || fail "more than one shortcut was refused"

press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
press_shortcut super+shift+l
wait_for_setting isSpotlightEnabled true
setting_is isCursorHaloEnabled false || fail "the refused shortcut toggled the halo"

# The lock-key variants grabbed before the refusal were given back.
kill "$rival"
wait "$rival" 2>/dev/null || true
[[ $("$E2E_GRAB_KEY" h try capslock) == grabbed ]] || fail "Super+Shift+H with CapsLock is still held by the program"
[[ $("$E2E_GRAB_KEY" h try) == grabbed ]] || fail "Super+Shift+H is still held by the program"
program_running || fail "the program ended"
