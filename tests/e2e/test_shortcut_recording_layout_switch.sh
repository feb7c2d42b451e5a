# A shortcut recorded after the keyboard layout was switched is named and
# grabbed by the key's label under the new layout: under fr, the key labelled
# Z (the us W key) records as Z and works as Z. Under us,ru, the group key
# pressed while the recorder waits switches to ru and is passed over, without
# an alert, and the key of S, which types ы there, records as S and works in
# both groups.
source "${0%/*}/lib.sh"
require_tools setxkbmap

ANNOTATION_CTRL_ALT_A='\"toggleAnnotation\",{\"action\":\"toggleAnnotation\",\"keyCode\":0,\"modifiers\":6144}'
ANNOTATION_CTRL_ALT_Z='\"toggleAnnotation\",{\"action\":\"toggleAnnotation\",\"keyCode\":6,\"modifiers\":6144}'
ANNOTATION_SUPER_SHIFT_S='\"toggleAnnotation\",{\"action\":\"toggleAnnotation\",\"keyCode\":1,\"modifiers\":768}'
stored_ctrl_alt_a() { has_text "$E2E_SETTINGS_FILE" "$ANNOTATION_CTRL_ALT_A"; }
stored_ctrl_alt_z() { has_text "$E2E_SETTINGS_FILE" "$ANNOTATION_CTRL_ALT_Z"; }
stored_super_shift_s() { has_text "$E2E_SETTINGS_FILE" "$ANNOTATION_SUPER_SHIFT_S"; }
free_for_others() { [[ $("$E2E_GRAB_KEY" "$@" || true) == grabbed ]]; }

start_desktop
setxkbmap us || fail "setxkbmap us"
start_accessibility_bus
start_program
wait_for_tray_icon

open_preferences
click_control "push button" "Shortcuts"
# A first recording under us, so that the program has read the us keys.
click_control "push button" "Record keyboard shortcut" # the first row's: Toggle Annotation
wait_until 5 "recording to release Super+Shift+S" free_for_others s try
xdotool key ctrl+alt+a
wait_until 5 "Ctrl+Alt+A to be stored for Toggle Annotation" stored_ctrl_alt_a

setxkbmap fr || fail "setxkbmap fr"
click_control "push button" "Record keyboard shortcut"
wait_until 5 "recording to release Super+Shift+W" free_for_others w try
xdotool key ctrl+alt+z
wait_until 5 "Ctrl+Alt+Z to be stored for Toggle Annotation" stored_ctrl_alt_z
a11y has label "Alt+Ctrl+Z"

press_shortcut ctrl+alt+z
wait_for_setting isAnnotationEnabled true
press_shortcut ctrl+alt+z
wait_for_setting isAnnotationEnabled false

# us,ru, with Caps Lock as the group key: raw keys, which leave the group alone.
readonly S_KEY=39
setxkbmap -layout us,ru -option grp:caps_toggle || fail "setxkbmap us,ru"
click_control "push button" "Record keyboard shortcut"
wait_until 5 "recording to release Super+Shift+W" free_for_others w try
press_keys $GROUP_KEY
wait_until 5 "the ru group to be in effect" keyboard_group_is 1
press_keys $SUPER $SHIFT $S_KEY
wait_until 5 "Super+Shift+S to be stored for Toggle Annotation" stored_super_shift_s
windows_titled "Shortcut Not Set"
((COUNT == 0)) || fail "the group key opened an alert"
a11y has label "Super+Shift+S"

press_keys $SUPER $SHIFT $S_KEY
wait_for_setting isAnnotationEnabled true
press_keys $GROUP_KEY
wait_until 5 "the us group to be in effect" keyboard_group_is 0
press_keys $SUPER $SHIFT $S_KEY
wait_for_setting isAnnotationEnabled false
program_running || fail "the program ended"
