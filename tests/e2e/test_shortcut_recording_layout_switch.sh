# A shortcut recorded after the keyboard layout was switched is named and
# grabbed by the key's label under the new layout: under fr, the key labelled
# Z (the us W key) records as Z and works as Z.
source "${0%/*}/lib.sh"
require_tools setxkbmap

ANNOTATION_CTRL_ALT_A='\"toggleAnnotation\",{\"action\":\"toggleAnnotation\",\"keyCode\":0,\"modifiers\":6144}'
ANNOTATION_CTRL_ALT_Z='\"toggleAnnotation\",{\"action\":\"toggleAnnotation\",\"keyCode\":6,\"modifiers\":6144}'
stored_ctrl_alt_a() { has_text "$E2E_SETTINGS_FILE" "$ANNOTATION_CTRL_ALT_A"; }
stored_ctrl_alt_z() { has_text "$E2E_SETTINGS_FILE" "$ANNOTATION_CTRL_ALT_Z"; }
free_for_others() { [[ $("$E2E_GRAB_KEY" "$@" || true) == grabbed ]]; }

start_desktop
setxkbmap us || fail "setxkbmap us"
start_accessibility_bus
start_program
wait_for_tray_icon

choose_from_tray_menu 3 Up Up Return # "Preferences..."
wait_for_window "Quorrivel Settings"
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
program_running || fail "the program ended"
