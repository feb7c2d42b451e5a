# A second start on the same display leaves the running program alone: it asks
# it to open its settings window, says so and exits with status 0 at once. A
# program killed outright blocks no later start.
source "${0%/*}/lib.sh"

start_desktop
start_program
wait_for_tray_icon

SECOND_OUT="$E2E_DIR/second.out"
start_second() {
    XDG_CONFIG_HOME="$E2E_CONFIG_HOME" "$E2E_PROGRAM" >"$SECOND_OUT" 2>"$E2E_DIR/second.log" &
    SECOND_PID=$!
    E2E_PIDS+=("$SECOND_PID")
}
second_running() { is_our_child "$SECOND_PID"; }
# Fails unless the second start ends at once with status 0 and its one line.
# It takes half a second on a quiet machine, sanitized; the wait leaves room
# for a loaded one, where starting a process alone can take seconds.
second_start_defers() {
    local status=0
    start_second
    wait_while 2 "the second start to exit" second_running
    wait "$SECOND_PID" || status=$?
    ((status == 0)) || fail "the second start exited with status $status"
    file_text "$SECOND_OUT"
    [[ $FILE_TEXT == $'Quorrivel is already running\n' ]] || fail "the second start printed: $FILE_TEXT"
}

second_start_defers
wait_for_window "Quorrivel Settings" 5
wait_for_line "AppDelegate: showing settings window"
tray_icon_count
((COUNT == 1)) || fail "$COUNT tray icons after a second start"
program_running || fail "the first program ended"
# The first keeps its shortcuts.
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true

# Killed outright, the program leaves its lock and socket files behind.
kill -KILL "$PROGRAM_PID"
wait "$PROGRAM_PID" 2>/dev/null || true
no_tray_icon() { tray_icon_count && ((COUNT == 0)); }
wait_until 5 "the killed program's tray icon to go" no_tray_icon
: >"$E2E_OUT"
start_program
wait_for_tray_icon
program_running || fail "the program did not start after a killed one: $(cat "$E2E_OUT")"
second_start_defers
wait_for_window "Quorrivel Settings" 5
program_running || fail "the program ended"
