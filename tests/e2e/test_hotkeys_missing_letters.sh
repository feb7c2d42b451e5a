# Started under a layout without Latin letters, every shortcut is refused with
# the usual line; once a layout with the letters is set, they all work,
# without another word.
source "${0%/*}/lib.sh"
require_tools setxkbmap

start_desktop
setxkbmap ru || fail "setxkbmap ru"
start_program
wait_for_tray_icon
count_lines "$E2E_OUT" "Failed to register hotkey for *: -9879"
((COUNT == 6)) || fail "expected six refusals under ru, got $COUNT"

setxkbmap us || fail "setxkbmap us"
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
press_shortcut super+shift+l
wait_for_setting isSpotlightEnabled true
press_shortcut super+shift+w
wait_for_setting isWhiteboardMode true
grab_results shlxcw
[[ ${GRABS[*]} == "refused refused refused refused refused refused" ]] ||
    fail "not every shortcut is held by the program under us: ${GRABS[*]}"
count_lines "$E2E_OUT" "Failed to register hotkey*"
((COUNT == 6)) || fail "more lines after the letters came back: $COUNT in all"
program_running || fail "the program ended"
