# Started while the Cyrillic group of us,ru is in effect and another program
# holds Super+Shift on the key of S: the shortcut on S, which under ru stands
# on that key, is refused as at any start, with the "exists" line, once; the
# other shortcuts work, and switches of group say nothing more.
source "${0%/*}/lib.sh"
require_tools setxkbmap

# Keycodes of the keys of S and H (ы and р under ru).
readonly S_KEY=39 H_KEY=43

start_desktop
setxkbmap -layout us,ru -option grp:caps_toggle || fail "setxkbmap us,ru"
press_keys $GROUP_KEY
wait_until 5 "the ru group to be in effect" keyboard_group_is 1
"$E2E_GRAB_KEY" s hold >"$E2E_DIR/rival.out" & # on the key of S in us, the first group
rival=$!
E2E_PIDS+=("$rival")
wait_until 5 "the rival client to grab Super+Shift+S" has_line "$E2E_DIR/rival.out" grabbed

start_program
wait_for_tray_icon
wait_for_line "Failed to register hotkey for Toggle Annotation: -9878"

toggle_by_keys $H_KEY isCursorHaloEnabled true
toggle_by_keys $H_KEY isCursorHaloEnabled false
switch_group 0
switch_group 1
switch_group 0
press_keys $SUPER $SHIFT $S_KEY # reaches the rival
switch_group 1
press_keys $SUPER $SHIFT $S_KEY
nap 1 # longer than the settings file waits after a change
setting_is isAnnotationEnabled false || fail "the refused shortcut toggled annotation"
count_lines "$E2E_OUT" "Failed to register hotkey*"
((COUNT == 1)) || fail "expected one line, for the shortcut on S; got $COUNT"
program_running || fail "the program ended"
