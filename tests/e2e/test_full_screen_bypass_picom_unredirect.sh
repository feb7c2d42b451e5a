# On openbox with picom told to stop compositing for a full-screen window
# (--unredir-if-possible, xrender backend), the full-screen slides ask the
# compositor to step aside (_NET_WM_BYPASS_COMPOSITOR, as a video player does
# full screen), and picom stops compositing whatever lies above them. Windows
# are then drawn on the screen as they are, so the program's clear windows are
# shaped meanwhile, as without a compositor: the slides show around the
# drawing, the halo and the spotlight's circle, never black, also when picom
# steps aside while they show, and they are translucent again once picom
# composites again. The program starts while picom has stepped aside.
source "${0%/*}/lib.sh"

start_desktop nocompositor notray
require_tools picom xprop
picom --backend xrender --unredir-if-possible >"$E2E_DIR/picom.log" 2>&1 &
E2E_PIDS+=($!)
wait_until 30 "picom to start" compositing
start_pdf_slides
toggle_full_screen

# Points of the slides that no stroke, halo or toolbar covers.
CLEAR=(100 150 100 700 1180 700)
slide_is_shown() { slide_shows "$SLIDE" "${CLEAR[@]}"; }
# Whether picom composites the slides (keeps their picture off screen), or has stepped aside.
slides_composited() { xq redirected "$SLIDES" && [[ $XQ == 1 ]]; }
slides_drawn_directly() { xq redirected "$SLIDES" && [[ $XQ == 0 ]]; }
# ask_to_bypass <0 or 1>: the slides ask picom to step aside, or no longer.
ask_to_bypass() {
    xprop -id "$SLIDES" -f _NET_WM_BYPASS_COMPOSITOR 32c -set _NET_WM_BYPASS_COMPOSITOR "$1"
    if (($1)); then
        wait_until 5 "picom to step aside for the slides" slides_drawn_directly
    else
        wait_until 5 "picom to composite the slides again" slides_composited
    fi
}
ask_to_bypass 1
wait_until 5 "the first page to show full screen" slide_is_shown

start_program
wait_for_program_ready

# The drawing over the slides, with the toolbar.
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
wait_for_window "Quorrivel Overlay"
drag 300 300 600 300
stroke_shows() { shows 450 300 "${CYAN[@]}"; }
drawing_over_the_slides() { stroke_shows && slide_is_shown; }
wait_until 5 "the stroke to show over the slides" stroke_shows
wait_until 5 "the slides to show around the drawing" slide_is_shown
slides_drawn_directly || fail "picom composited the slides once the drawing showed"

# picom composites again, and steps aside again while the drawing shows.
ask_to_bypass 0
wait_for_line "Compositing manager running: clear windows are translucent"
drawing_over_the_slides || fail "the drawing or the slides went once picom composited again"
ask_to_bypass 1
wait_until 5 "the slides to show around the drawing once picom stepped aside again" drawing_over_the_slides

# With annotation off the drawing stays; cleared, it goes.
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false
drawing_over_the_slides || fail "the drawing or the slides went when annotation went off"
press_shortcut super+shift+c
wait_while 5 "the clear shortcut to remove the stroke" stroke_shows
slide_is_shown || fail "the slides do not show once the drawing was cleared"

# The halo: its ring shows, and the slides show around it and inside it.
xdotool mousemove 640 400
press_shortcut super+shift+h
wait_for_setting isCursorHaloEnabled true
xdotool mousemove_relative 4 4
halo_placed() {
    window_viewable -name "Quorrivel Halo" && ((CENTRE_X >= 642 && CENTRE_X <= 646 && CENTRE_Y >= 402 && CENTRE_Y <= 406))
}
wait_until 5 "the halo to follow the pointer" halo_placed
ring_and_slides_show() {
    local x hits=0
    local -a row=()
    for ((x = WIN_X; x < WIN_X + WIN_W; x++)); do row+=("$x" "$CENTRE_Y"); done
    slide_shows "$SLIDE" "$CENTRE_X" "$CENTRE_Y" "$WIN_X" "$WIN_Y" $((WIN_X + WIN_W - 1)) $((WIN_Y + WIN_H - 1)) ||
        return 1
    read_screen "${row[@]}"
    for ((x = WIN_X; x < WIN_X + WIN_W; x++)); do
        screen_near "$x" "$CENTRE_Y" "${CYAN[@]}" 40 && hits=$((hits + 1))
    done
    ((hits >= 2))
}
wait_until 5 "the halo's ring to show with the slides around and inside it" ring_and_slides_show
press_shortcut super+shift+h
wait_for_setting isCursorHaloEnabled false

# The spotlight: the slides show in its circle, and around it the dimmed area
# is grey where picom stepped aside, the slides darkened where it composites.
read -r r g b <<<"${SLIDE_COLOURS[SLIDE - 1]}"
DIMMED=($((r * 3 / 10)) $((g * 3 / 10)) $((b * 3 / 10))) # the default intensity leaves 30 %
GREY=(38 38 38)                                          # 30 % of mid-grey
press_shortcut super+shift+l
wait_for_setting isSpotlightEnabled true
xdotool mousemove_relative 4 4
spotlight_shows() { # <r> <g> <b> of the dimmed area
    read_screen 648 408 100 150 1180 700
    screen_near 648 408 "$r" "$g" "$b" 12 && screen_near 100 150 "$@" 12 && screen_near 1180 700 "$@" 12
}
wait_until 5 "the spotlight to dim all but its circle grey" spotlight_shows "${GREY[@]}"
ask_to_bypass 0
wait_until 5 "the spotlight to dim the slides once picom composited again" spotlight_shows "${DIMMED[@]}"
ask_to_bypass 1
wait_until 5 "the spotlight to dim grey again once picom stepped aside" spotlight_shows "${GREY[@]}"
press_shortcut super+shift+l
wait_for_setting isSpotlightEnabled false
wait_until 5 "the slides to show undimmed" slide_is_shown
program_running || fail "the program ended"
