# With no window manager, nothing lists the panel among clients: the panel is
# found among the root window's children, there before the program and
# after it, and the overlay follows it as it goes and comes back.
source "${0%/*}/lib.sh"

start_x_server
# tint2 waits 15 s for the desktops a window manager would count.
xprop -root -f _NET_NUMBER_OF_DESKTOPS 32c -set _NET_NUMBER_OF_DESKTOPS 1
start_tray
# Annotating from the start, as left at the last run: the overlay comes up
# at once (keys pressed while the program starts up may come before its
# shortcuts are registered).
preset_settings isAnnotationEnabled=true
start_program
wait_for_window "Quorrivel Overlay"
OVERLAY=$WINDOW_ID
wait_until 5 "the overlay to stop short of the panel" overlay_covers "0 0 $SCREEN_WIDTH $((SCREEN_HEIGHT - TRAY_HEIGHT))"
stop_tray
wait_until 5 "the overlay to take the panel's place" overlay_covers "0 0 $SCREEN_WIDTH $SCREEN_HEIGHT"
start_tray
wait_until 5 "the overlay to give a new panel its place" overlay_covers "0 0 $SCREEN_WIDTH $((SCREEN_HEIGHT - TRAY_HEIGHT))"
