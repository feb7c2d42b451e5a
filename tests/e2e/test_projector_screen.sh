# A laptop and a projector as two RandR monitors, the slides in a focused
# window on the projector (the right, non-primary monitor) and the pointer on
# the laptop: the overlay is made over the projector and a stroke drawn there
# shows. The lens switched on over the projector magnifies its picture; when
# the pointer crosses to the laptop, it magnifies the laptop's picture, and
# after a wobble across the border it ends on the monitor the pointer is on.
source "${0%/*}/lib.sh"
source "${0%/*}/lens.sh"

SCREEN_WIDTH=1920
SCREEN_HEIGHT=1080
E2E_MONITORS=("LAPTOP 960/254x1080/286+0+0 screen" "PROJECTOR 960/254x1080/286+960+0 none")
TRAY_MONITOR=1
start_desktop
# A square of 10 on the laptop and one of 20 on the projector.
start_backdrop 400 300 10 1400 600 20
start_program
wait_for_tray_icon

# The slides: a window on the projector that holds the keyboard focus.
start_slides 400x200+1300+150
focus_slides
xdotool mousemove 400 300 # the pointer on the laptop: the focus decides

overlay_covers() {
    window_info -id "$OVERLAY" && [[ "$WIN_X $WIN_Y $WIN_W $WIN_H" == "$1" ]]
}
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
wait_for_overlay_taking_mouse 1600 700
overlay_covers "960 0 960 $SCREEN_HEIGHT" || fail "the overlay is at $WIN_X,$WIN_Y ${WIN_W}x$WIN_H"
drag 1100 900 1700 900
stroke_drawn() { shows 1400 900 "${CYAN[@]}"; }
wait_until 5 "the stroke on the projector to show" stroke_drawn
press_shortcut super+shift+c
wait_while 5 "the drawing to be cleared" stroke_drawn
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false

# The lens, switched on over the projector's square while the slides hold the focus.
focus_slides
point_lens_at 1400 600
switch_lens_on
has_line "$E2E_OUT" "Setting up screen capture for screen: PROJECTOR" ||
    fail "the lens did not start on the projector"
point_lens_at 1400 600
wait_until 10 "the lens to magnify the projector's square" lens_shows_square 1400 600 20

# Over to the laptop: its square, from a capture of the laptop's display.
point_lens_at 400 300
wait_until 10 "the lens to magnify the laptop's square" lens_shows_square 400 300
has_line "$E2E_OUT" "Setting up screen capture for screen: LAPTOP" || fail "the capture did not follow to the laptop"

# Back and forth across the border, ending on the projector.
xdotool mousemove 1000 600 mousemove_relative 1 0 mousemove 900 600 mousemove_relative 1 0 \
    mousemove 1000 600 mousemove_relative 1 0 mousemove 900 600 mousemove_relative 1 0
point_lens_at 1400 600
wait_until 10 "the lens to magnify the projector's square again" lens_shows_square 1400 600 20
nap 1
lens_shows_square 1400 600 20 || fail "the lens left the projector after the wobble"

count_lines "$E2E_OUT" "*is outside image bounds*"
((COUNT == 0)) || fail "frames missed the pointer $COUNT times"
count_lines "$E2E_OUT" "Stream configuration: *"
((COUNT <= 6)) || fail "the capture was set up $COUNT times for three crossings and a wobble"
program_running || fail "the program ended"
