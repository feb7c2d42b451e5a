# Under us,gr with gr in effect, the key that types ; there (Q in us) records
# as Super+Shift+Q, which stands on that key in both groups; in us, the key
# of ; records as ; and stays on it. Under us,ru with ru in effect, б, whose
# us comma ru keeps on another key, cannot be recorded: the alert says so.
source "${0%/*}/lib.sh"
require_tools setxkbmap

readonly Q_KEY=24 SEMICOLON_KEY=47 COMMA_KEY=59
ANNOTATION_SUPER_SHIFT_Q='\"toggleAnnotation\",{\"action\":\"toggleAnnotation\",\"keyCode\":12,\"modifiers\":768}'
ANNOTATION_SUPER_SHIFT_SEMICOLON='\"toggleAnnotation\",{\"action\":\"toggleAnnotation\",\"keyCode\":41,\"modifiers\":768}'
stored() { has_text "$E2E_SETTINGS_FILE" "$1"; }
free_for_others() { [[ $("$E2E_GRAB_KEY" "$@" || true) == grabbed ]]; }
alert_open() { windows_titled "Shortcut Not Set" && ((COUNT == 1)); }

start_desktop
setxkbmap -layout us,gr -option grp:caps_toggle || fail "setxkbmap us,gr"
start_accessibility_bus
start_program
wait_for_tray_icon
open_preferences
click_control "push button" "Shortcuts"

# record_by_keys <keycode>: records Super+Shift with the key for Toggle Annotation.
record_by_keys() {
    click_control "push button" "Record keyboard shortcut" # the first row's: Toggle Annotation
    wait_until 5 "recording to release Super+Shift+W" free_for_others w try
    press_keys $SUPER $SHIFT "$1"
}

press_keys $GROUP_KEY
wait_until 5 "the gr group to be in effect" keyboard_group_is 1
record_by_keys $Q_KEY
wait_until 5 "Super+Shift+Q to be stored for Toggle Annotation" stored "$ANNOTATION_SUPER_SHIFT_Q"
a11y has label "Super+Shift+Q"
toggle_by_keys $Q_KEY isAnnotationEnabled true
press_keys $GROUP_KEY
wait_until 5 "the us group to be in effect" keyboard_group_is 0
toggle_by_keys $Q_KEY isAnnotationEnabled false

record_by_keys $SEMICOLON_KEY
wait_until 5 "Super+Shift+; to be stored for Toggle Annotation" stored "$ANNOTATION_SUPER_SHIFT_SEMICOLON"
toggle_by_keys $SEMICOLON_KEY isAnnotationEnabled true
toggle_by_keys $SEMICOLON_KEY isAnnotationEnabled false

setxkbmap -layout us,ru -option grp:caps_toggle || fail "setxkbmap us,ru"
press_keys $GROUP_KEY
wait_until 5 "the ru group to be in effect" keyboard_group_is 1
record_by_keys $COMMA_KEY
wait_until 5 "the alert that the key cannot be used" alert_open
stored "$ANNOTATION_SUPER_SHIFT_SEMICOLON" || fail "the stored shortcut changed"
program_running || fail "the program ended"
