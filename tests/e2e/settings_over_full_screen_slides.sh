# What the tests of the settings window over full-screen slides share, on any
# desktop: the slides, mupdf full screen, annotation on and strokes across the
# whole screen; then the program is started a second time, and the running
# copy opens its settings window. It shows above the drawing (no stroke over
# it) and takes the clicks on it (a drag inside it draws nothing), whatever
# frame the window manager puts around it and whenever it marks it managed.
# Moved, the window shows above the drawing where it goes, and the strokes show
# again where it was; minimised, it leaves every stroke to show.
# Sourced after lib.sh, once the test has chosen its window manager; a test
# may define start_settings_desktop to start the desktop otherwise, and set
# SETTINGS_MOVES=0 where the window manager places windows itself (tiling).

SETTINGS_MOVES=${SETTINGS_MOVES:-1}
declare -F start_settings_desktop >/dev/null || start_settings_desktop() { start_desktop; }
start_settings_desktop
start_program
wait_for_program_ready
start_pdf_slides
toggle_full_screen

press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
wait_for_window "Quorrivel Overlay"
OVERLAY=$WINDOW_ID
wait_while 5 "the overlay to take the mouse over the slides" pointer_lands_on "$SLIDES" 640 100
ROWS=(100 200 300 400 500 600 700)
for y in "${ROWS[@]}"; do
    drag 20 "$y" 1260 "$y"
done
stroke_shows() { shows "$1" "$2" "${CYAN[@]}"; }
for y in "${ROWS[@]}"; do
    wait_until 5 "the stroke along row $y to show over the slides" stroke_shows 640 "$y"
done

XDG_CONFIG_HOME="$E2E_CONFIG_HOME" "$E2E_PROGRAM" >"$E2E_DIR/second.out" 2>"$E2E_DIR/second.log" &
E2E_PIDS+=($!)
wait_for_window "Quorrivel Settings"
SETTINGS=$WINDOW_ID
wait_until 10 "the settings window to show" window_viewable -id "$SETTINGS"

# Points well inside the settings window that lie on a stroke.
settings_points() {
    local y
    POINTS=()
    window_info -id "$SETTINGS" || return 1
    for y in "${ROWS[@]}"; do
        ((y > WIN_Y + 10 && y < WIN_Y + WIN_H - 10)) && POINTS+=("$CENTRE_X" "$y")
    done
    ((${#POINTS[@]} > 0))
}
no_stroke_over_settings() {
    local i
    settings_points || return 1
    read_screen "${POINTS[@]}"
    for ((i = 0; i < ${#POINTS[@]}; i += 2)); do
        screen_near "${POINTS[i]}" "${POINTS[i + 1]}" "${CYAN[@]}" && return 1
    done
    return 0
}
settings_points || fail "the settings window lies on none of the strokes"
wait_until 5 "the settings window to show above the strokes" no_stroke_over_settings
# It stays there: the program settles with it above the drawing.
nap 1
no_stroke_over_settings || fail "the strokes came back over the settings window"

# lands_on_settings <x> <y>: whether a pointer there lands on the settings
# window, or a frame around it.
lands_on_settings() {
    local where under window=$SETTINGS re=$'\nWINDOW=([0-9]+)'
    where=$(xdotool mousemove "$1" "$2" getmouselocation --shell 2>/dev/null) || return 1
    [[ $'\n'$where =~ $re ]] || return 1
    under=${BASH_REMATCH[1]}
    while ((window != under)); do
        parent_of "$window" || return 1
        window=$PARENT
    done
}
# A drag over an empty part of the window draws nothing.
window_info -id "$SETTINGS" || fail "the settings window went away"
DRAG_Y=$((WIN_Y + WIN_H - 30))
wait_until 5 "the settings window to take the mouse" lands_on_settings "$CENTRE_X" "$DRAG_Y"
drag $((CENTRE_X - 100)) "$DRAG_Y" $((CENTRE_X + 100)) "$DRAG_Y"
nap 0.5
stroke_shows "$CENTRE_X" "$DRAG_Y" && fail "a drag inside the settings window drew on the overlay"

# strokes_show_between <x> <top> <bottom>: whether each stroke whose row lies
# well between top and bottom shows at x.
strokes_show_between() {
    local x=$1 top=$2 bottom=$3 y i=0
    POINTS=()
    for y in "${ROWS[@]}"; do
        ((y > top + 10 && y < bottom - 10)) && POINTS+=("$x" "$y")
    done
    ((${#POINTS[@]} > 0)) || return 1
    read_screen "${POINTS[@]}"
    for ((i = 0; i < ${#POINTS[@]}; i += 2)); do
        screen_near "${POINTS[i]}" "${POINTS[i + 1]}" "${CYAN[@]}" || return 1
    done
}
window_info -id "$SETTINGS" || fail "the settings window went away"
if ((SETTINGS_MOVES)); then
    LEFT=$WIN_X TOP=$WIN_Y BOTTOM=$((WIN_Y + WIN_H))
    moved() { window_info -id "$SETTINGS" && ((WIN_X >= LEFT + 250)); }
    xdotool windowmove "$SETTINGS" $((WIN_X + 300)) "$WIN_Y"
    wait_until 5 "the settings window to move" moved
    wait_until 5 "the strokes to show where the settings window was" strokes_show_between $((LEFT + 40)) "$TOP" "$BOTTOM"
    wait_until 5 "the moved settings window to show above the strokes" no_stroke_over_settings
    window_info -id "$SETTINGS" || fail "the settings window went away"
fi
LEFT=$WIN_X TOP=$WIN_Y BOTTOM=$((WIN_Y + WIN_H))
xdotool windowminimize "$SETTINGS"
minimised() { [[ $(xprop -id "$SETTINGS" WM_STATE 2>/dev/null) == *"window state: Iconic"* ]]; }
wait_until 5 "the settings window to be minimised" minimised
wait_until 5 "the strokes to show where the minimised settings window was" \
    strokes_show_between "$CENTRE_X" "$TOP" "$BOTTOM"
program_running || fail "the program ended"
