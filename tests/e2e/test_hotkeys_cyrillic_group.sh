# Under a keymap of a Latin and a Cyrillic layout, us,ru and then ru,us, a
# shortcut on a letter works in both groups: while the Cyrillic group is in
# effect it stands on the key that carries its letter in the Latin group
# (Super+Shift on the key of S, which types ы), fires once per press, and a
# switch of group says nothing.
source "${0%/*}/lib.sh"
require_tools setxkbmap

# Keycode of the key of S (ы under ru); Caps Lock switches the group.
readonly S_KEY=39

start_desktop
setxkbmap -layout us,ru -option grp:caps_toggle || fail "setxkbmap us,ru"
start_program
wait_for_tray_icon

# s_toggles_annotation_once <where>: Super+Shift on the key of S switches
# annotation on, once (a second toggle would switch it off again), then off.
s_toggles_annotation_once() {
    toggle_by_keys $S_KEY isAnnotationEnabled true
    nap 1 # longer than the settings file waits after a change
    setting_is isAnnotationEnabled true || fail "under $1, one press toggled annotation twice"
    toggle_by_keys $S_KEY isAnnotationEnabled false
}

# no_line_yet <where>: nothing was printed about a shortcut.
no_line_yet() {
    count_lines "$E2E_OUT" "Failed to register hotkey*"
    ((COUNT == 0)) || fail "$COUNT lines about shortcuts by $1"
}

# us,ru: the ru group keeps S on the us key, and the program holds it there.
keyboard_group_is 0 || fail "the first group is not in effect at start"
s_toggles_annotation_once "us of us,ru"
switch_group 1
s_toggles_annotation_once "ru of us,ru"
grab_results s
[[ ${GRABS[*]} == refused ]] || fail "under ru, Super+Shift on the key of S is free for other programs"
for _ in 1 2 3; do
    switch_group 0
    switch_group 1
done
s_toggles_annotation_once "ru of us,ru, after three round trips"
switch_group 0
s_toggles_annotation_once "us of us,ru, back"
no_line_yet "the switches of us,ru"

# ru,us: the first group is the Cyrillic one.
setxkbmap -layout ru,us -option grp:caps_toggle || fail "setxkbmap ru,us"
wait_until 5 "group 0 to be in effect" keyboard_group_is 0
keyboard_change_taken_in
s_toggles_annotation_once "ru of ru,us"
switch_group 1
s_toggles_annotation_once "us of ru,us"
switch_group 0
s_toggles_annotation_once "ru of ru,us, back"
no_line_yet "the switches of ru,us"
program_running || fail "the program ended"
