# Started under a layout without Latin letters, every shortcut on a letter is
# refused with the usual line; once a layout with the letters is set, they
# all work, without another word, but for one that another program holds by
# then: it is refused with the "exists" line, as at a start under that
# layout. Later switches to the layout without the letters and back say
# nothing more, and once the other program has let go, the next switch
# brings that one back too.
source "${0%/*}/lib.sh"
require_tools setxkbmap

# The default table with the spotlight on Super+Shift+F5 (virtual key code
# 96), a key every layout has: it tells when the program has taken a switch in.
table='\"toggleAnnotation\",{\"action\":\"toggleAnnotation\",\"keyCode\":1,\"modifiers\":768},\"toggleWhiteboard\",{\"action\":\"toggleWhiteboard\",\"keyCode\":13,\"modifiers\":768},\"toggleCursorHalo\",{\"action\":\"toggleCursorHalo\",\"keyCode\":4,\"modifiers\":768},\"toggleSpotlight\",{\"action\":\"toggleSpotlight\",\"keyCode\":96,\"modifiers\":768},\"toggleZoom\",{\"action\":\"toggleZoom\",\"keyCode\":7,\"modifiers\":768},\"clearAnnotations\",{\"action\":\"clearAnnotations\",\"keyCode\":8,\"modifiers\":768}'
preset_settings "hotkeys=\"@ByteArray([$table])\""

start_desktop
# A rival holds Super+Shift+X, on its us key, before the layout without it is set.
"$E2E_GRAB_KEY" x hold >"$E2E_DIR/rival.out" &
rival=$!
E2E_PIDS+=("$rival")
wait_until 5 "the rival client to grab Super+Shift+X" has_line "$E2E_DIR/rival.out" grabbed
setxkbmap ru || fail "setxkbmap ru"
refusals_are() { count_lines "$E2E_OUT" "Failed to register hotkey*" && ((COUNT == $1)); }

start_program # the preset file is there already: the refusals tell that start-up is done
wait_until 30 "five refusals under ru, one per letter" refusals_are 5
wait_for_tray_icon
count_lines "$E2E_OUT" "Failed to register hotkey for *: -9879"
((COUNT == 5)) || fail "expected every refusal to be for a missing key: $COUNT of 5"

# switch_layout <layout> <spotlight>: the F5 shortcut is handled after the
# mapping events that came before it, and switches the spotlight to <spotlight>.
switch_layout() {
    setxkbmap "$1" || fail "setxkbmap $1"
    press_shortcut super+shift+F5
    wait_for_setting isSpotlightEnabled "$2"
}

switch_layout us true
wait_for_line "Failed to register hotkey for Toggle Zoom: -9878"

press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
press_shortcut super+shift+w
wait_for_setting isWhiteboardMode true
press_shortcut super+shift+h
wait_for_setting isCursorHaloEnabled true
grab_results shxcw
[[ ${GRABS[*]} == "refused refused refused refused refused" ]] ||
    fail "not every shortcut is held by the program under us: ${GRABS[*]}"
refusals_are 6 || fail "more lines after the letters came back: $COUNT in all"

# The letters go and come back: no more lines, and X stays out.
switch_layout ru false
switch_layout us true
refusals_are 6 || fail "the letters were refused again at a later switch: $COUNT lines in all"
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false
stop_child "$rival"
switch_layout ru false
switch_layout us true
grab_results x
[[ ${GRABS[*]} == refused ]] || fail "Super+Shift+X did not come back once the other program let it go"
refusals_are 6 || fail "a line when the held shortcut came back: $COUNT lines in all"
program_running || fail "the program ended"
