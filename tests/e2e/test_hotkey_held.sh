# A global shortcut held down acts once, however long the keyboard repeats it:
# holding the annotation shortcut for a second switches annotation on once,
# and holding the undo shortcut takes back one stroke, not all of them.
source "${0%/*}/lib.sh"

# The default table plus Undo on Super+Shift+Z (virtual key code 6).
default_table='\"toggleAnnotation\",{\"action\":\"toggleAnnotation\",\"keyCode\":1,\"modifiers\":768},\"toggleWhiteboard\",{\"action\":\"toggleWhiteboard\",\"keyCode\":13,\"modifiers\":768},\"toggleCursorHalo\",{\"action\":\"toggleCursorHalo\",\"keyCode\":4,\"modifiers\":768},\"toggleSpotlight\",{\"action\":\"toggleSpotlight\",\"keyCode\":37,\"modifiers\":768},\"toggleZoom\",{\"action\":\"toggleZoom\",\"keyCode\":7,\"modifiers\":768},\"clearAnnotations\",{\"action\":\"clearAnnotations\",\"keyCode\":8,\"modifiers\":768}'
undo='\"undo\",{\"action\":\"undo\",\"keyCode\":6,\"modifiers\":768}'
preset_settings "hotkeys=\"@ByteArray([$default_table,$undo])\""

start_desktop
xset r on # the keyboard repeats a held key, as a user's does
[[ $(xset q) == *"auto repeat:  on"* ]] || fail "the keyboard does not repeat a held key"
start_program
wait_for_tray_icon
wait_for_shortcut s

# hold <keys>: presses the combination, keeps it down for a second (long past
# the keyboard's repeat delay) and lets go, watching the stored annotation flag.
hold() {
    local keys=$1 deadline seen=""
    xdotool keydown "$keys"
    deadline=$((SECONDS + 1))
    while ((SECONDS <= deadline)); do
        read_setting isAnnotationEnabled
        seen+="$SETTING "
        nap 0.02
    done
    xdotool keyup "$keys"
    HELD_STATES=$seen
}

hold super+shift+s
wait_for_setting isAnnotationEnabled true
[[ $HELD_STATES != *true*false* ]] || fail "annotation was switched back and forth while held: $HELD_STATES"
nap 0.3
setting_is isAnnotationEnabled true || fail "annotation ended off after one long press"
wait_for_overlay_taking_mouse 640 400

# Three strokes, then one long press of Undo: the last stroke goes, the others stay.
drag 300 200 700 200
drag 300 300 700 300
drag 300 400 700 400
stroke_at() { shows 500 "$1" "${CYAN[@]}"; }
wait_until 5 "the last stroke to appear" stroke_at 400
read_screen 500 200 500 300
screen_near 500 200 "${CYAN[@]}" && screen_near 500 300 "${CYAN[@]}" || fail "the first strokes are missing"

hold super+shift+z
wait_while 5 "undo to take back the last stroke" stroke_at 400
nap 0.5 # repeats that slipped through would be acted on by now
read_screen 500 300 500 200
screen_near 500 300 "${CYAN[@]}" || fail "a long press of undo took back more than one stroke"
screen_near 500 200 "${CYAN[@]}" || fail "a long press of undo took back every stroke"
program_running || fail "the program ended"
