# Under us,fr, another program holds Super+Shift on the key that carries W in
# fr (the us Z key): the shortcut on W is refused with the usual line at the
# first switch into fr and at none of the later ones, slow or fast, while it
# keeps working on its own key in us. Once the other program quits, the next
# switch into fr brings it back on that key.
source "${0%/*}/lib.sh"
require_tools setxkbmap

readonly US_W_KEY=25 US_Z_KEY=52

start_desktop
setxkbmap -layout us,fr -option grp:caps_toggle || fail "setxkbmap us,fr"
"$E2E_GRAB_KEY" z hold >"$E2E_DIR/rival.out" & # on the key of Z in us, the first group
rival=$!
E2E_PIDS+=("$rival")
wait_until 5 "the rival client to grab Super+Shift on the us Z key" has_line "$E2E_DIR/rival.out" grabbed

start_program
wait_for_tray_icon
wait_for_shortcut w

switch_group 1
wait_for_line "Failed to register hotkey for Toggle Whiteboard: -9878"
press_keys $SUPER $SHIFT $US_Z_KEY # reaches the rival
for ((round = 0; round < 5; round++)); do
    switch_group 0
    toggle_by_keys $US_W_KEY isWhiteboardMode true
    toggle_by_keys $US_W_KEY isWhiteboardMode false
    switch_group 1
done
# Twenty fast switches, back in fr.
for ((round = 0; round < 20; round++)); do press_keys $GROUP_KEY; done
keyboard_change_taken_in
setting_is isWhiteboardMode false || fail "Super+Shift on the held key toggled the whiteboard in fr"
count_lines "$E2E_OUT" "Failed to register hotkey*"
((COUNT == 1)) || fail "expected one line, at the first switch into fr; got $COUNT"

stop_child "$rival"
switch_group 0
switch_group 1
toggle_by_keys $US_Z_KEY isWhiteboardMode true
toggle_by_keys $US_Z_KEY isWhiteboardMode false
count_lines "$E2E_OUT" "Failed to register hotkey*"
((COUNT == 1)) || fail "the freed shortcut was refused again: $COUNT lines"
program_running || fail "the program ended"
