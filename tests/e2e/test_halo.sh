# The cursor halo: Super+Shift+H shows a cyan ring that follows relative
# pointer moves, a click is marked by a short-lived window, clicks pass
# through the halo to what lies below, and the shortcut hides it again.
source "${0%/*}/lib.sh"

start_desktop
start_program
wait_for_tray_icon

# The halo window, looked up by its title each time (WIN_* as window_info sets them).
halo_info() { window_info -name "Quorrivel Halo"; }
halo_viewable() { halo_info && [[ $WIN_MAP_STATE == IsViewable ]]; }
# Whether the halo is on screen with its centre at (x, y).
halo_centred_at() { halo_viewable && [[ $CENTRE == "$1 $2" ]]; }

# Window creation on the root, as xev reports it: a click window lives only
# half a second, too short to be sure of catching it by polling.
XEV_LOG="$E2E_DIR/xev.out"
stdbuf -oL xev -root -event substructure -event property >"$XEV_LOG" 2>/dev/null &
E2E_PIDS+=($!)
xev_listening() {
    xprop -root -f _QUORRIVEL_E2E 8s -set _QUORRIVEL_E2E ping
    has_text "$XEV_LOG" "(_QUORRIVEL_E2E)"
}
wait_until 10 "xev to listen" xev_listening
# xev reports an event in lines of its own: "<Name> event, serial ..." and
# below it the windows concerned, e.g. "parent 0x.., window 0x.., (x,y), width w,
# height h" and "border_width 0, override YES" for CreateNotify.
# click_window_created <x> <y> <side>: puts the id of an override-redirect
# window created at (x, y) with that side in CLICK_WINDOW.
click_window_created() {
    local at="($1,$2), width $3, height $3" i
    file_lines "$XEV_LOG"
    for ((i = 0; i + 2 < ${#FILE_LINES[@]}; i++)); do
        [[ ${FILE_LINES[i]} == CreateNotify* && ${FILE_LINES[i + 1]} == *"$at"* &&
            ${FILE_LINES[i + 2]} == *"override YES"* && ${FILE_LINES[i + 1]} =~ ,\ window\ (0x[0-9a-f]+), ]] || continue
        CLICK_WINDOW=${BASH_REMATCH[1]}
        return 0
    done
    return 1
}
# event_about <event> <pattern>: whether the line below one of the event's
# first lines matches the shell pattern.
event_about() {
    local i
    file_lines "$XEV_LOG"
    for ((i = 0; i + 1 < ${#FILE_LINES[@]}; i++)); do
        # shellcheck disable=SC2053 # the pattern is meant as a pattern
        [[ ${FILE_LINES[i]} == "$1 event"* && ${FILE_LINES[i + 1]} == $2 ]] && return 0
    done
    return 1
}
window_destroyed() { event_about DestroyNotify "*window $1"; }
window_mapped() { event_about MapNotify "*window $1, override YES*"; }

xdotool mousemove 400 300
xq active
active_before=$XQ
press_shortcut super+shift+h
wait_for_setting isCursorHaloEnabled true
xdotool mousemove_relative 20 20
wait_until 10 "the halo centred on the pointer" halo_centred_at 420 320
# The window manager leaves the halo alone: no frame, no task-bar entry, on
# every desktop, and no focus taken from the application being presented.
halo_info || fail "no halo window"
[[ $WIN_OVERRIDE == yes ]] || fail "the halo is managed by the window manager"
# The window can stand in place a frame before the compositor shows its pixels.
wait_until 5 "the halo's ring on the screen" shows 437 320 50 173 230 12
read_screen 437 320 403 320 420 320
screen_near 437 320 50 173 230 12 || fail "no cyan ring right of the pointer: ${SCREEN["437 320"]}"
screen_near 403 320 50 173 230 12 || fail "no cyan ring left of the pointer: ${SCREEN["403 320"]}"
fails screen_near 420 320 50 173 230 40 || fail "the ring's middle is filled"

# A click is marked by a window of its own centred on it (150 points square for
# the default halo), shown and closed again half a second later.
xdotool click 1
wait_until 5 "a click window centred on the click" click_window_created 345 245 150
click_window=$CLICK_WINDOW
wait_until 5 "the click window to show" window_mapped "$click_window"
wait_until 5 "the click window to be closed" window_destroyed "$click_window"
xq active
[[ $XQ == "$active_before" ]] || fail "the halo or a click window took focus"

# A click through the halo reaches the tray icon below it, and the halo keeps
# following while the open menu holds the pointer.
tray_icon_centre
ix=$CENTRE_X iy=$CENTRE_Y
xdotool mousemove $((ix - 10)) $((iy - 10))
nap 0.7 # tray clicks apart by more than the double-click interval
xdotool mousemove_relative 10 10
wait_until 10 "the halo over the tray icon" halo_centred_at "$ix" "$iy"
xdotool click 1
wait_until 5 "the tray menu to open through the halo" menu_is_open
# (The icon sits at the right end of the panel: the pointer goes left and up.)
xdotool mousemove_relative -- -30 -60
wait_until 10 "the halo to follow while the menu is open" halo_centred_at $((ix - 30)) $((iy - 60))
xdotool key Escape
wait_while 5 "the tray menu to close" menu_is_open

press_shortcut super+shift+h
wait_for_setting isCursorHaloEnabled false
wait_while 5 "the halo to hide" halo_viewable
count_lines "$XEV_LOG" "CreateNotify*"
created_before=$COUNT
xdotool mousemove_relative 15 0 click 1
nap 0.5
halo_viewable && fail "the halo came back while off"
count_lines "$XEV_LOG" "CreateNotify*"
[[ $COUNT == "$created_before" ]] || fail "a click was marked while the halo is off"
program_running || fail "the program ended"

# Quitting with the halo on ends the program.
press_shortcut super+shift+h
wait_for_setting isCursorHaloEnabled true
xdotool mousemove_relative 5 0
wait_until 10 "the halo to show again" halo_viewable
choose_from_tray_menu 3 Up Return # "Quit"
wait_for_exit 15
[[ $EXIT_STATUS == 0 ]] || fail "the program ended with status $EXIT_STATUS"
