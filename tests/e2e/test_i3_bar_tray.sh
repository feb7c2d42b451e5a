# Under i3 without a compositor, i3bar along the bottom holds the tray. i3
# lists the bar among no clients and sets no work area, yet while annotating
# the overlay stops short of the bar, so the bar and its tray take their own
# clicks and the tray menu opens; when the bar goes, the overlay takes its
# place, and gives it back when the bar returns.
source "${0%/*}/lib.sh"

start_i3_desktop
start_program
wait_for_tray_icon

bar_top() {
    window_info -id "$E2E_TRAY_PANEL" || fail "no bar"
    BAR_TOP=$WIN_Y
}
bar_top
((BAR_TOP > SCREEN_HEIGHT / 2 && BAR_TOP < SCREEN_HEIGHT)) || fail "the bar is not along the bottom (at $BAR_TOP)"
printf -v BAR_ID '0x%x' "$E2E_TRAY_PANEL"
CLIENTS=$(xprop -root _NET_CLIENT_LIST)
[[ $CLIENTS != *"$BAR_ID"* ]] || fail "i3 lists the bar ($CLIENTS): this desktop no longer shows the case"

annotate_and_find_overlay
wait_until 5 "the overlay to stop short of the bar" overlay_covers "0 0 $SCREEN_WIDTH $BAR_TOP"
pointer_lands_on "$E2E_TRAY_PANEL" 200 "$BAR_TOP" || fail "the top row of the bar is the overlay's"
# Shaped without a compositor, the overlay takes a press on its clear part
# too, right above the bar.
STROKE_Y=$((BAR_TOP - 6))
drag 100 "$STROKE_Y" 500 "$STROKE_Y"
stroke_shown() { shows 300 "$STROKE_Y" "${CYAN[@]}"; }
wait_until 5 "a stroke drawn right above the bar" stroke_shown
choose_from_tray_menu 3 Escape
wait_while 5 "the menu to close" menu_is_open
setting_is isAnnotationEnabled true || fail "annotation went off"

i3-msg -q bar mode invisible || fail "i3-msg bar mode invisible"
wait_until 5 "the overlay to take the bar's place" overlay_covers "0 0 $SCREEN_WIDTH $SCREEN_HEIGHT"
i3-msg -q bar mode dock || fail "i3-msg bar mode dock"
wait_until 5 "the overlay to give the bar its place back" overlay_covers "0 0 $SCREEN_WIDTH $BAR_TOP"
wait_until 10 "the bar's new window" find_tray_panel i3bar
wait_for_tray_icon
choose_from_tray_menu 3 Up Return # the last item, "Quit"
wait_for_exit 10
[[ $EXIT_STATUS == 0 ]] || fail "the program exited with status $EXIT_STATUS"
