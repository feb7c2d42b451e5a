# A shortcut on a letter that the layout lacks finds its key held by another
# program when a layout with the letter comes: the usual line says so, once,
# and the shortcut comes back at the first change of layout after the other
# program let the key go.
# - Started under ru alone, where Super+Shift+S waits for a layout with S;
#   the other program takes the key of S, then us,ru comes.
# - Later, with the shortcut working, ru alone again (S goes without another
#   word), the other program takes the key again, and us,ru comes.
source "${0%/*}/lib.sh"
require_tools setxkbmap

readonly S_KEY=39 F5_KEY=71

# The default table with the spotlight on Super+Shift+F5 (virtual key code
# 96), a key every layout has: it tells when the program has taken a change in.
table='\"toggleAnnotation\",{\"action\":\"toggleAnnotation\",\"keyCode\":1,\"modifiers\":768},\"toggleWhiteboard\",{\"action\":\"toggleWhiteboard\",\"keyCode\":13,\"modifiers\":768},\"toggleCursorHalo\",{\"action\":\"toggleCursorHalo\",\"keyCode\":4,\"modifiers\":768},\"toggleSpotlight\",{\"action\":\"toggleSpotlight\",\"keyCode\":96,\"modifiers\":768},\"toggleZoom\",{\"action\":\"toggleZoom\",\"keyCode\":7,\"modifiers\":768},\"clearAnnotations\",{\"action\":\"clearAnnotations\",\"keyCode\":8,\"modifiers\":768}'
preset_settings "hotkeys=\"@ByteArray([$table])\""
refusals_are() { count_lines "$E2E_OUT" "Failed to register hotkey*" && ((COUNT == $1)); }

# change_taken_in: the F5 shortcut, pressed twice, is handled after the
# keyboard changes that came before it.
change_taken_in() {
    toggle_by_keys $F5_KEY isSpotlightEnabled true
    toggle_by_keys $F5_KEY isSpotlightEnabled false
}
# set_layout <setxkbmap arguments>: a new keymap, taken in.
set_layout() {
    setxkbmap "$@" || fail "setxkbmap $*"
    change_taken_in
}
# take_s_key: another program takes Super+Shift on the key of S.
take_s_key() {
    "$E2E_GRAB_KEY" $S_KEY hold >"$E2E_DIR/rival.out" &
    rival=$!
    E2E_PIDS+=("$rival")
    wait_until 5 "the rival client to grab Super+Shift on the key of S" has_line "$E2E_DIR/rival.out" grabbed
}

start_desktop
setxkbmap ru || fail "setxkbmap ru"
start_program
wait_until 30 "five refusals under ru, one per letter" refusals_are 5
wait_for_tray_icon
take_s_key

set_layout -layout us,ru -option grp:caps_toggle
wait_for_line "Failed to register hotkey for Toggle Annotation: -9878"
for group in 1 0; do
    press_keys $GROUP_KEY
    wait_until 5 "group $group to be in effect" keyboard_group_is $group
    change_taken_in
done
set_layout ru
set_layout -layout us,ru -option grp:caps_toggle
press_keys $SUPER $SHIFT $S_KEY # reaches the other program
refusals_are 6 || fail "expected the held key to be said once: $COUNT lines in all"

stop_child "$rival"
set_layout us
toggle_by_keys $S_KEY isAnnotationEnabled true
toggle_by_keys $S_KEY isAnnotationEnabled false

# Working, it loses its letter, and its key is taken meanwhile.
set_layout ru
take_s_key
set_layout -layout us,ru -option grp:caps_toggle
wait_until 5 "a line for the key taken again" refusals_are 7
count_lines "$E2E_OUT" "Failed to register hotkey for Toggle Annotation: -9878"
((COUNT == 2)) || fail "expected the second held line to be for the shortcut on S"
stop_child "$rival"
set_layout us
toggle_by_keys $S_KEY isAnnotationEnabled true
refusals_are 7 || fail "lines after the key was free: $COUNT in all"
program_running || fail "the program ended"
