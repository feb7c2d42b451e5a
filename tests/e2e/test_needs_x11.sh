# On any Qt platform but X11 the program says in one line that it needs an X11
# session and exits with status 1, before it writes any setting.
source "${0%/*}/lib.sh"

status=0
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$E2E_CONFIG_HOME" timeout 30 "$E2E_PROGRAM" \
    >"$E2E_OUT" 2>"$E2E_ERR" || status=$?
((status == 1)) || fail "the program exited with status $status under the offscreen platform"
file_text "$E2E_ERR"
[[ $FILE_TEXT == $'Quorrivel needs an X11 session; Qt\'s platform here is "offscreen"\n' ]] ||
    fail "unexpected error output: $FILE_TEXT"
[[ ! -s $E2E_OUT ]] || fail "unexpected output: $(cat "$E2E_OUT")"
[[ ! -e $E2E_SETTINGS_FILE ]] || fail "the settings file was written"
