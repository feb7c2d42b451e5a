# The program starts, runs and ends normally whatever it finds where its files
# go: a FIFO where the settings file would be (reading it would wait for ever),
# and no private runtime folder (the lock and the socket then go nowhere, never
# into the working folder or a shared one).
source "${0%/*}/lib.sh"

start_desktop

# A FIFO as the settings file: not read, said so in one line, and the options
# hold in memory. (The test reads the file neither: that would wait too.)
mkdir -p "${E2E_SETTINGS_FILE%/*}"
mkfifo "$E2E_SETTINGS_FILE"
XDG_CONFIG_HOME="$E2E_CONFIG_HOME" "$E2E_PROGRAM" >"$E2E_OUT" 2>"$E2E_ERR" &
PROGRAM_PID=$!
E2E_PIDS+=("$PROGRAM_PID")
wait_for_tray_icon
wait_for_line "Settings file $E2E_SETTINGS_FILE is not a regular file: it is not read, and settings are not saved"
press_shortcut super+shift+s
wait_for_overlay_taking_mouse 640 400
count_lines "$E2E_OUT" "Settings*"
((COUNT == 1)) || fail "$COUNT lines about the settings file"
kill -TERM "$PROGRAM_PID"
wait_for_exit 15
[[ $EXIT_STATUS == 0 ]] || fail "with a FIFO for its settings the program ended with status $EXIT_STATUS"
[[ -p $E2E_SETTINGS_FILE ]] || fail "the FIFO was replaced"
rm "$E2E_SETTINGS_FILE"

# No runtime folder from Qt: XDG_RUNTIME_DIR unset, and something else planted
# where Qt would make its default one. The fallback in the temporary folder is
# planted too (a link): the program runs without the one-instance check and
# says why.
WORK="$E2E_DIR/work"
mkdir -p "$WORK" "$E2E_DIR/tmp" "$E2E_DIR/elsewhere"
touch "$E2E_DIR/tmp/runtime-$(id -un)"
ln -s "$E2E_DIR/elsewhere" "$E2E_DIR/tmp/quorrivel-$(id -u)"
start_in_work() {
    (cd "$WORK" && unset XDG_RUNTIME_DIR && TMPDIR="$E2E_DIR/tmp" XDG_CONFIG_HOME="$E2E_CONFIG_HOME" \
        exec "$E2E_PROGRAM") >"$E2E_OUT" 2>"$E2E_ERR" &
    PROGRAM_PID=$!
    E2E_PIDS+=("$PROGRAM_PID")
}
start_in_work
wait_for_tray_icon
wait_until 10 "the line about the missing folder" has_text "$E2E_OUT" \
    "SingleInstance: no private folder for the lock: $E2E_DIR/tmp/quorrivel-$(id -u) is not a folder"
leftovers=("$WORK"/* "$E2E_DIR/elsewhere"/* "$E2E_DIR/tmp"/*.lock "$E2E_DIR/tmp"/*.socket)
for left in "${leftovers[@]}"; do
    [[ ! -e $left ]] || fail "the program left $left"
done
kill -TERM "$PROGRAM_PID"
wait_for_exit 15
[[ $EXIT_STATUS == 0 ]] || fail "the program ended with status $EXIT_STATUS"

# With the fallback free, it makes a private folder there and the second start
# from another working folder finds the first.
rm "$E2E_DIR/tmp/quorrivel-$(id -u)"
start_in_work
wait_for_tray_icon
[[ -d $E2E_DIR/tmp/quorrivel-$(id -u) && ! -L $E2E_DIR/tmp/quorrivel-$(id -u) ]] || fail "no private folder was made"
[[ $(stat -c %a "$E2E_DIR/tmp/quorrivel-$(id -u)") == 700 ]] || fail "the private folder is open to others"
FIRST_PID=$PROGRAM_PID
(cd "$E2E_DIR" && unset XDG_RUNTIME_DIR && TMPDIR="$E2E_DIR/tmp" XDG_CONFIG_HOME="$E2E_CONFIG_HOME" \
    DISPLAY="unix$DISPLAY" exec "$E2E_PROGRAM") >"$E2E_DIR/second.out" 2>"$E2E_DIR/second.log" &
SECOND_PID=$!
E2E_PIDS+=("$SECOND_PID")
second_running() { is_our_child "$SECOND_PID"; }
wait_while 10 "the second start to exit" second_running
status=0
wait "$SECOND_PID" || status=$?
((status == 0)) || fail "the second start exited with status $status"
has_line "$E2E_DIR/second.out" "Quorrivel is already running" || fail "the second start printed: $(cat "$E2E_DIR/second.out")"
is_our_child "$FIRST_PID" || fail "the first program ended"
