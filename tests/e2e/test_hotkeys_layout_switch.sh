# Shortcuts follow a keyboard layout switched while the program runs: each
# stands on the key that carries its letter now, the key it stood on before
# stops working, and one that another client holds under the new layout is
# refused with the usual line, then works again once a switch frees its key.
source "${0%/*}/lib.sh"
require_tools setxkbmap

# The default table with the halo on Super+Shift+Z (virtual key code 6), so
# that W and Z, which trade places between us and fr, are both bound.
table='\"toggleAnnotation\",{\"action\":\"toggleAnnotation\",\"keyCode\":1,\"modifiers\":768},\"toggleWhiteboard\",{\"action\":\"toggleWhiteboard\",\"keyCode\":13,\"modifiers\":768},\"toggleCursorHalo\",{\"action\":\"toggleCursorHalo\",\"keyCode\":6,\"modifiers\":768},\"toggleSpotlight\",{\"action\":\"toggleSpotlight\",\"keyCode\":37,\"modifiers\":768},\"toggleZoom\",{\"action\":\"toggleZoom\",\"keyCode\":7,\"modifiers\":768},\"clearAnnotations\",{\"action\":\"clearAnnotations\",\"keyCode\":8,\"modifiers\":768}'
preset_settings "hotkeys=\"@ByteArray([$table])\""

start_desktop
setxkbmap us || fail "setxkbmap us"
# A rival holds Super+Shift on the us Y key, which carries Z under de.
"$E2E_GRAB_KEY" y hold >"$E2E_DIR/rival.out" &
rival=$!
E2E_PIDS+=("$rival")
wait_until 5 "the rival client to grab Super+Shift+Y" has_line "$E2E_DIR/rival.out" grabbed

start_program
wait_for_tray_icon
wait_for_shortcut l

# toggle <keys> <setting> <value>: presses a shortcut and waits for its effect.
toggle() {
    press_shortcut "$1"
    wait_for_setting "$2" "$3"
}

# switch_layout <layout>: switches, then waits until the program has taken
# the change in: a shortcut on a key that every layout here shares (L, the
# spotlight, which nothing else touches) is handled after the mapping events
# that came before it.
switch_layout() {
    setxkbmap "$1" || fail "setxkbmap $1"
    toggle super+shift+l isSpotlightEnabled true
    toggle super+shift+l isSpotlightEnabled false
}

toggle super+shift+w isWhiteboardMode true
toggle super+shift+w isWhiteboardMode false

# fr: W and Z trade places; each shortcut moves with its letter.
switch_layout fr
toggle super+shift+w isWhiteboardMode true
toggle super+shift+z isCursorHaloEnabled true
setting_is isWhiteboardMode true || fail "under fr, Super+Shift+Z (the us W key) toggled the whiteboard"
toggle super+shift+w isWhiteboardMode false
setting_is isCursorHaloEnabled true || fail "under fr, Super+Shift+W (the us Z key) toggled the halo"
count_lines "$E2E_OUT" "Failed to register hotkey*"
((COUNT == 0)) || fail "a shortcut was refused under fr"

# de: Z is on the key the rival holds, and is refused; W is back on its us key.
switch_layout de
wait_for_line "Failed to register hotkey for Toggle Cursor Halo: -9878"
toggle super+shift+w isWhiteboardMode true
toggle super+shift+w isWhiteboardMode false
press_shortcut super+shift+z # reaches the rival
press_shortcut super+shift+y # the key Z stood on under fr
nap 1                        # longer than the settings file waits after a change
setting_is isCursorHaloEnabled true || fail "under de, Super+Shift+Z or Y toggled the halo"

# Back to us: both work on their own keys again, the refused one included.
switch_layout us
toggle super+shift+w isWhiteboardMode true
toggle super+shift+z isCursorHaloEnabled false
setting_is isWhiteboardMode true || fail "under us, Super+Shift+Z toggled the whiteboard"
toggle super+shift+w isWhiteboardMode false
count_lines "$E2E_OUT" "Failed to register hotkey*"
((COUNT == 1)) || fail "expected one refusal, under de only; got $COUNT"

# Nothing is left grabbed on a key that no shortcut carries under us.
stop_child "$rival"
grab_results yq
[[ ${GRABS[*]} == "grabbed grabbed" ]] || fail "Super+Shift+Y/Q still held by the program: ${GRABS[*]}"
program_running || fail "the program ended"
