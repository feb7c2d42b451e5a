# The cursor halo: Super+Shift+H shows a cyan ring that follows relative
# pointer moves, a click is marked by a short-lived window, clicks pass
# through the halo to what lies below, and the shortcut hides it again.
source "$(dirname "$0")/lib.sh"

start_desktop
start_program
wait_for_tray_icon

# A search that meets a window going away may find nothing, and xwininfo
# given no id waits for a click: so no id, no question.
halo_id() { window_id "Quorrivel Halo"; }
halo_viewable() {
    local id
    id=$(halo_id) || return 1
    xwininfo -id "$id" | grep -q "Map State: IsViewable"
}
# Whether the halo is on screen with its centre at (x, y).
halo_centred_at() {
    local id
    id=$(halo_id) || return 1
    xwininfo -id "$id" | grep -q "Map State: IsViewable" && [[ $(window_centre "$id") == "$1 $2" ]]
}

# Window creation on the root, as xev reports it: a click window lives only
# half a second, too short to be sure of catching it by polling.
XEV_LOG="$E2E_DIR/xev.out"
stdbuf -oL xev -root -event substructure -event property >"$XEV_LOG" 2>/dev/null &
E2E_PIDS+=($!)
xev_listening() {
    xprop -root -f _QUORRIVEL_E2E 8s -set _QUORRIVEL_E2E ping
    grep -q "atom 0x[0-9a-f]* (_QUORRIVEL_E2E)" "$XEV_LOG"
}
wait_until 10 "xev to listen" xev_listening
# click_window_created <x> <y> <side>: prints the id of an override-redirect
# window created at (x, y) with that side.
click_window_created() {
    awk -v at="($1,$2), width $3, height $3" '
        /^CreateNotify/ { getline; line = $0; getline
            if (index(line, at) && /override YES/) { split(line, w, ", "); sub(/.*window /, "", w[2]); print w[2]; exit 0 } }
        END { }' "$XEV_LOG" | grep .
}
window_destroyed() { grep -A1 "^DestroyNotify" "$XEV_LOG" | grep -q "window $1\$"; }
window_mapped() { grep -A1 "^MapNotify" "$XEV_LOG" | grep -q "window $1, override YES"; }

xdotool mousemove 400 300
active_before=$(xprop -root _NET_ACTIVE_WINDOW)
press_shortcut super+shift+h
wait_for_setting isCursorHaloEnabled true
xdotool mousemove_relative 20 20
wait_until 10 "the halo centred on the pointer" halo_centred_at 420 320
# The window manager leaves the halo alone: no frame, no task-bar entry, on
# every desktop, and no focus taken from the application being presented.
halo=$(halo_id) || fail "no halo window"
xwininfo -id "$halo" | grep -q "Override Redirect State: yes" || fail "the halo is managed by the window manager"
shot=$(screenshot halo)
pixel_near "$shot" 437 320 50 173 230 12 || fail "no cyan ring right of the pointer: $(pixel "$shot" 437 320)"
pixel_near "$shot" 403 320 50 173 230 12 || fail "no cyan ring left of the pointer: $(pixel "$shot" 403 320)"
fails pixel_near "$shot" 420 320 50 173 230 40 || fail "the ring's middle is filled"

# A click is marked by a window of its own centred on it (150 points square for
# the default halo), shown and closed again half a second later.
xdotool click 1
wait_until 5 "a click window centred on the click" click_window_created 345 245 150
click_window=$(click_window_created 345 245 150)
wait_until 5 "the click window to show" window_mapped "$click_window"
wait_until 5 "the click window to be closed" window_destroyed "$click_window"
[[ $(xprop -root _NET_ACTIVE_WINDOW) == "$active_before" ]] || fail "the halo or a click window took focus"

# A click through the halo reaches the tray icon below it, and the halo keeps
# following while the open menu holds the pointer.
read -r ix iy < <(window_centre "$(tray_icon_id)")
xdotool mousemove $((ix - 10)) $((iy - 10))
sleep 0.7 # tray clicks apart by more than the double-click interval
xdotool mousemove_relative 10 10
wait_until 10 "the halo over the tray icon" halo_centred_at "$ix" "$iy"
xdotool click 1
wait_until 5 "the tray menu to open through the halo" menu_is_open
xdotool mousemove_relative -- 30 -60
wait_until 10 "the halo to follow while the menu is open" halo_centred_at $((ix + 30)) $((iy - 60))
xdotool key Escape
wait_while 5 "the tray menu to close" menu_is_open

press_shortcut super+shift+h
wait_for_setting isCursorHaloEnabled false
wait_while 5 "the halo to hide" halo_viewable
created_before=$(grep -c "^CreateNotify" "$XEV_LOG")
xdotool mousemove_relative 15 0 click 1
sleep 0.5
halo_viewable && fail "the halo came back while off"
[[ $(grep -c "^CreateNotify" "$XEV_LOG") == "$created_before" ]] || fail "a click was marked while the halo is off"
program_running || fail "the program ended"

# Quitting with the halo on ends the program.
press_shortcut super+shift+h
wait_for_setting isCursorHaloEnabled true
xdotool mousemove_relative 5 0
wait_until 10 "the halo to show again" halo_viewable
choose_from_tray_menu 3 Up Return # "Quit"
wait_for_exit 15
[[ $EXIT_STATUS == 0 ]] || fail "the program ended with status $EXIT_STATUS"
