# Under a keymap of two layouts, us and fr, each shortcut's letter is grabbed
# on the key that carries it in the group in effect, and only there: the key
# of the other group's letter stays free for other programs, and Super+Shift+W
# toggles the whiteboard by the key labelled W in each group, before and
# after a switch with the group key.
source "${0%/*}/lib.sh"
require_tools setxkbmap

# Keycodes: the us W key is fr's Z (25), the us Z key fr's W (52).
readonly US_W_KEY=25 US_Z_KEY=52

start_desktop
setxkbmap -layout us,fr -option grp:caps_toggle || fail "setxkbmap us,fr"
start_program
wait_for_tray_icon

# nothing_toggles <keycode>: Super+Shift+<key> leaves the whiteboard as it is.
nothing_toggles() {
    local before
    read_setting isWhiteboardMode
    before=$SETTING
    press_keys $SUPER $SHIFT "$1"
    nap 1 # longer than the settings file waits after a change
    setting_is isWhiteboardMode "$before"
}

# us: W on its key, Z free for another client.
keyboard_group_is 0 || fail "the first group is not in effect at start"
grab_results z
[[ ${GRABS[*]} == grabbed ]] || fail "Super+Shift+Z (the us Z key) is held by the program under us"
toggle_by_keys $US_W_KEY isWhiteboardMode true
toggle_by_keys $US_W_KEY isWhiteboardMode false
nothing_toggles $US_Z_KEY || fail "under us, Super+Shift+Z toggled the whiteboard"

# fr: W is on the us Z key; the us W key, fr's Z, is free.
switch_group 1
toggle_by_keys $US_Z_KEY isWhiteboardMode true
nothing_toggles $US_W_KEY || fail "under fr, Super+Shift+Z (the us W key) toggled the whiteboard"
toggle_by_keys $US_Z_KEY isWhiteboardMode false
grab_results w # the us W key
[[ ${GRABS[*]} == grabbed ]] || fail "under fr, Super+Shift on the us W key is still held by the program"

# Back to us.
switch_group 0
toggle_by_keys $US_W_KEY isWhiteboardMode true
nothing_toggles $US_Z_KEY || fail "back under us, Super+Shift+Z toggled the whiteboard"
toggle_by_keys $US_W_KEY isWhiteboardMode false
count_lines "$E2E_OUT" "Failed to register hotkey*"
((COUNT == 0)) || fail "a shortcut was refused: $COUNT lines"
program_running || fail "the program ended"
