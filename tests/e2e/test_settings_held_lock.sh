# Another program holds the settings folder's lock: the program never waits
# for it while it runs (shortcuts work at once), saves a change once the lock
# is free with no further change, keeps what was edited in the file while its
# start found nothing to write, and at quit waits a bounded time, then says
# which file could not be saved.
source "${0%/*}/lib.sh"

start_desktop

# A first run leaves a complete settings file.
start_program
wait_for_tray_icon
kill -TERM "$PROGRAM_PID"
wait_for_exit 15
[[ $EXIT_STATUS == 0 ]] || fail "the first run ended with status $EXIT_STATUS"

exec {lock}<"${E2E_SETTINGS_FILE%/*}"
flock -x "$lock"
start_program
wait_for_tray_icon
# Edited by hand after the program read the file, before it wrote anything.
sed -i 's/^lineWidth=.*/lineWidth=12/' "$E2E_SETTINGS_FILE"
press_shortcut super+shift+s
wait_for_window "Quorrivel Overlay"
sleep 0.5 # a write would be due by now; the lock keeps it out
setting_is isAnnotationEnabled false || fail "the file was written while the lock was held"
flock -u "$lock"
wait_for_setting isAnnotationEnabled true
setting_is lineWidth 12 || fail "the hand edit was undone: lineWidth is stored as $(setting lineWidth)"
output_has_line "Settings could not be saved to $E2E_SETTINGS_FILE: another program is saving it" &&
    fail "a lock held for a moment was reported"

# Quitting while the lock is held: the change is lost, and said so once.
backdrop_shown() {
    local r g b
    read_screen 200 400
    read -r r g b <<<"${SCREEN["200 400"]}"
    ((r >= 225 && g >= 225 && b >= 225))
}
flock -x "$lock"
press_shortcut super+shift+w
wait_until 5 "the white backdrop to appear" backdrop_shown
kill -TERM "$PROGRAM_PID"
wait_for_exit 15
[[ $EXIT_STATUS == 0 ]] || fail "SIGTERM ended the program with status $EXIT_STATUS"
has_line "$E2E_OUT" "Settings could not be saved to $E2E_SETTINGS_FILE: another program is saving it" ||
    fail "no line says the settings were not saved: $(cat "$E2E_OUT")"
setting_is isWhiteboardMode false || fail "isWhiteboardMode is stored as $(setting isWhiteboardMode)"
exec {lock}<&-
