# Global shortcuts sent with xdotool switch every aid, with any lock key state,
# and annotation mode makes the overlay take the mouse.
source "${0%/*}/lib.sh"

start_desktop
start_program
wait_for_tray_icon

switch_annotation_on

press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false
wait_while 5 "the overlay to let the mouse through" pointer_lands_on "$OVERLAY" 640 400
window_id "Quorrivel Overlay" || fail "the overlay window went away when annotation was switched off"

# The shortcuts hold with CapsLock and NumLock on as well.
xdotool key Caps_Lock Num_Lock
press_shortcut super+shift+h
wait_for_setting isCursorHaloEnabled true
press_shortcut super+shift+l
wait_for_setting isSpotlightEnabled true
press_shortcut super+shift+x
wait_for_setting isZoomEnabled true
xdotool key Caps_Lock Num_Lock

press_shortcut super+shift+x
wait_for_setting isZoomEnabled false
press_shortcut super+shift+w
wait_for_setting isWhiteboardMode true
wait_for_setting isAnnotationEnabled true
wait_until 5 "the overlay to take the mouse again" pointer_lands_on "$OVERLAY" 640 400

# A combination that is not bound does nothing.
file_text "$E2E_SETTINGS_FILE"
before=$FILE_TEXT
press_shortcut super+shift+u
nap 1 # longer than the settings file waits after a change
file_text "$E2E_SETTINGS_FILE"
[[ $FILE_TEXT == "$before" ]] || fail "an unbound shortcut changed the settings"
program_running || fail "the program ended"
