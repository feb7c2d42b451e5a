# A shortcut recorded in the settings window is stored, works system-wide at
# once in place of the old one, and survives a restart; a shortcut that
# another action has is refused with an alert and changes nothing. Insert
# records and is grabbed as Insert; a number-pad key records as its digit;
# Ctrl+Print is refused with an alert.
source "${0%/*}/lib.sh"

ANNOTATION_CTRL_ALT_A='\"toggleAnnotation\",{\"action\":\"toggleAnnotation\",\"keyCode\":0,\"modifiers\":6144}'
ANNOTATION_CTRL_ALT_INSERT='\"toggleAnnotation\",{\"action\":\"toggleAnnotation\",\"keyCode\":114,\"modifiers\":6144}'
ANNOTATION_CTRL_ALT_KEYPAD_1='\"toggleAnnotation\",{\"action\":\"toggleAnnotation\",\"keyCode\":83,\"modifiers\":6144}'
stored_ctrl_alt_a() { has_text "$E2E_SETTINGS_FILE" "$ANNOTATION_CTRL_ALT_A"; }
stored_ctrl_alt_insert() { has_text "$E2E_SETTINGS_FILE" "$ANNOTATION_CTRL_ALT_INSERT"; }
stored_ctrl_alt_keypad_1() { has_text "$E2E_SETTINGS_FILE" "$ANNOTATION_CTRL_ALT_KEYPAD_1"; }
free_for_others() { [[ $("$E2E_GRAB_KEY" "$@" || true) == grabbed ]]; }

start_desktop
start_accessibility_bus
start_program
wait_for_tray_icon

open_preferences
click_control "push button" "Shortcuts"
click_control "push button" "Record keyboard shortcut" # the first row's: Toggle Annotation
wait_until 5 "recording to release Super+Shift+S" free_for_others s try
xdotool key ctrl+alt+a
wait_until 5 "Ctrl+Alt+A to be stored for Toggle Annotation" stored_ctrl_alt_a

press_shortcut ctrl+alt+a
wait_for_setting isAnnotationEnabled true
press_shortcut ctrl+alt+a
wait_for_setting isAnnotationEnabled false
press_shortcut super+shift+s
nap 0.5
setting_is isAnnotationEnabled false || fail "the replaced shortcut still toggles annotation"
free_for_others s try || fail "Super+Shift+S is still held"

# Toggle Whiteboard's shortcut for Toggle Annotation: refused, nothing changes.
file_text "$E2E_SETTINGS_FILE"
before=$FILE_TEXT
click_control "push button" "Record keyboard shortcut"
wait_until 5 "recording to release Super+Shift+W" free_for_others w try
xdotool key super+shift+w
a11y has label "That shortcut is already assigned to another action."
file_text "$E2E_SETTINGS_FILE"
[[ $FILE_TEXT == "$before" ]] || fail "a refused shortcut changed the settings"
fails free_for_others w try || fail "the stored shortcuts were not registered again after the refusal"
click_control "push button" "OK"
setting_is isWhiteboardMode false || fail "the refused press toggled the whiteboard"

# After a restart the recorded shortcut still works.
choose_from_tray_menu 3 Up Return # "Quit"
wait_for_exit 10
start_program
wait_for_tray_icon
# The settings file is there from the first run, so start_program waited for
# nothing, and the icon may embed before the shortcuts are grabbed. They are
# grabbed in one go, Clear's (kept at Super+Shift+C) after Toggle Annotation's.
wait_for_shortcut c
press_shortcut ctrl+alt+a
wait_for_setting isAnnotationEnabled true
press_shortcut ctrl+alt+a
wait_for_setting isAnnotationEnabled false

open_preferences
click_control "push button" "Shortcuts"
click_control "push button" "Record keyboard shortcut"
xdotool key ctrl+Print
a11y has label "That key cannot be used in a shortcut. Choose another key."
click_control "push button" "OK"
xdotool key ctrl+alt+Insert
wait_until 5 "Ctrl+Alt+Insert to be stored for Toggle Annotation" stored_ctrl_alt_insert
press_shortcut ctrl+alt+Insert
wait_for_setting isAnnotationEnabled true

# The number pad's 1 without NumLock sends KP_End; it records as keypad 1.
click_control "push button" "Record keyboard shortcut"
xdotool key ctrl+alt+KP_End
wait_until 5 "Ctrl+Alt+keypad 1 to be stored for Toggle Annotation" stored_ctrl_alt_keypad_1
press_shortcut ctrl+alt+KP_End
wait_for_setting isAnnotationEnabled false
