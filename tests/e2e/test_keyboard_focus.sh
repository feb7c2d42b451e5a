# On openbox: switching the aids, drawing and the toolbar's menus leave the
# keyboard with the program the user works in; the text tool's field borrows
# it while text is typed (keyboard_focus.sh). The overlay is no stop of the
# window switcher either.
source "${0%/*}/lib.sh"
source "${0%/*}/keyboard_focus.sh"

switch_annotation_on
xdotool key alt+Tab
nap 0.5 # the switcher acts as Alt is released
key_counter_active || fail "Alt+Tab went to the overlay (active: $XQ)"
key_reaches_counter Right ff53
