# No window of the program's own but the settings window is listed by task
# bars, pagers and window switchers. With every aid on, and with the toolbar's
# colour menu and colour picker open in turn, each window the program maps is
# either left alone by the window manager (override-redirect, listed nowhere)
# or asks to be left out of such lists, and the window manager keeps that;
# the settings window alone is listed.
source "${0%/*}/lib.sh"

start_accessibility_bus # the toolbar's colour button is found by its name
start_desktop
start_program
wait_for_tray_icon

switch_annotation_on
for aid in "h isCursorHaloEnabled Quorrivel Halo" "l isSpotlightEnabled Quorrivel Spotlight" \
    "x isZoomEnabled Quorrivel Lens"; do
    read -r letter option title <<<"$aid"
    press_shortcut super+shift+"$letter"
    wait_for_setting "$option" true
    xdotool mousemove_relative 5 5 # the halo and the lens show where the pointer moves
    wait_until 10 "the window '$title' to show" window_viewable -name "$title"
done
xdotool click 1 # a click mark, shown for half a second
open_preferences
# The window manager lists a window a moment after it maps it.
settings_listed() { xq windows-of "$OVERLAY" && [[ $XQ == *"managed - Quorrivel Settings"* ]]; }
wait_until 5 "the window manager to list the settings window" settings_listed

# check_listing <what is open> <override-redirect windows at least>: the
# program's windows as a task bar would find them. Sets LISTED to the listing.
check_listing() {
    local entry id kind skip title overlay_seen=0 settings_seen=0 overrides=0
    xq windows-of "$OVERLAY"
    LISTED=$XQ
    local IFS=';'
    # shellcheck disable=SC2206 # split at the semicolons
    local -a entries=($XQ)
    IFS=$' \t\n'
    for entry in "${entries[@]}"; do
        read -r id kind skip title <<<"$entry"
        case $kind in
        managed)
            if [[ $title == "Quorrivel Settings" ]]; then
                settings_seen=1
                [[ $skip == - ]] || fail "$1: the settings window is kept out of task bars ($skip)"
            else
                [[ $skip == TP ]] || fail "$1: '$title' ($id) is listed in task bars or pagers: $XQ"
                [[ $id == "$OVERLAY" ]] && fail "$1: the window manager manages the overlay: $XQ"
            fi
            ;;
        override)
            overrides=$((overrides + 1))
            [[ $id == "$OVERLAY" ]] && overlay_seen=1
            ;;
        other) [[ $title == Quorrivel ]] || fail "$1: '$title' ($id) is neither managed nor left alone: $XQ" ;;
        esac
    done
    ((overlay_seen)) || fail "$1: the overlay is not among the windows left alone: $XQ"
    ((settings_seen)) || fail "$1: the settings window is not listed: $XQ"
    ((overrides >= $2)) || fail "$1: only $overrides override-redirect windows: $XQ"
}

# The overlay, the halo's window, the spotlight and the lens.
check_listing "every aid on" 4

# The colour menu and the colour picker: each is one more window, left alone.
# newest_popup <what is open> <n>: checks the listing and puts the
# override-redirect window made last (of the largest id) in POPUP; fails
# while there are fewer than n such windows.
newest_popup() {
    local entry id kind skip title count=0
    check_listing "$1" "$2"
    POPUP=""
    local IFS=';'
    # shellcheck disable=SC2206 # split at the semicolons
    local -a entries=($LISTED)
    IFS=$' \t\n'
    for entry in "${entries[@]}"; do
        read -r id kind skip title <<<"$entry"
        [[ $kind == override ]] && count=$((count + 1)) && ((id > ${POPUP:-0})) && POPUP=$id
    done
    ((count >= $2))
}
click_control "push button" "Color"
wait_until 5 "the colour menu to open" newest_popup "the colour menu open" 5
menu=$POPUP
window_info -id "$menu" || fail "the colour menu went away"
# "Custom Color..." is the menu's last row.
xdotool mousemove $((WIN_X + 40)) $((WIN_Y + WIN_H - 14)) click 1
picker_open() { newest_popup "the colour picker open" 5 && [[ $POPUP != "$menu" ]] && window_viewable -id "$POPUP"; }
wait_until 5 "the colour picker to open" picker_open
xdotool key Escape
program_running || fail "the program ended"
