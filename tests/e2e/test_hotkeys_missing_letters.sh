# Started under a layout without Latin letters, every shortcut on a letter is
# refused with the usual line; once a layout with the letters is set, they
# all work, without another word.
source "${0%/*}/lib.sh"
require_tools setxkbmap

# The default table with the spotlight on Super+Shift+F5 (virtual key code
# 96), a key every layout has: it tells when the program has taken a switch in.
table='\"toggleAnnotation\",{\"action\":\"toggleAnnotation\",\"keyCode\":1,\"modifiers\":768},\"toggleWhiteboard\",{\"action\":\"toggleWhiteboard\",\"keyCode\":13,\"modifiers\":768},\"toggleCursorHalo\",{\"action\":\"toggleCursorHalo\",\"keyCode\":4,\"modifiers\":768},\"toggleSpotlight\",{\"action\":\"toggleSpotlight\",\"keyCode\":96,\"modifiers\":768},\"toggleZoom\",{\"action\":\"toggleZoom\",\"keyCode\":7,\"modifiers\":768},\"clearAnnotations\",{\"action\":\"clearAnnotations\",\"keyCode\":8,\"modifiers\":768}'
preset_settings "hotkeys=\"@ByteArray([$table])\""

start_desktop
setxkbmap ru || fail "setxkbmap ru"
refusals_are() { count_lines "$E2E_OUT" "Failed to register hotkey*" && ((COUNT == $1)); }

start_program # the preset file is there already: the refusals tell that start-up is done
wait_until 30 "five refusals under ru, one per letter" refusals_are 5
wait_for_tray_icon
count_lines "$E2E_OUT" "Failed to register hotkey for *: -9879"
((COUNT == 5)) || fail "expected every refusal to be for a missing key: $COUNT of 5"

# The F5 shortcut is handled after the mapping events that came before it.
setxkbmap us || fail "setxkbmap us"
press_shortcut super+shift+F5
wait_for_setting isSpotlightEnabled true

press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
press_shortcut super+shift+w
wait_for_setting isWhiteboardMode true
press_shortcut super+shift+h
wait_for_setting isCursorHaloEnabled true
grab_results shxcw
[[ ${GRABS[*]} == "refused refused refused refused refused" ]] ||
    fail "not every shortcut is held by the program under us: ${GRABS[*]}"
refusals_are 5 || fail "more lines after the letters came back: $COUNT in all"
program_running || fail "the program ended"
