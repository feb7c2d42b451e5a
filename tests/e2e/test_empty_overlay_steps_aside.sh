# While annotation is off and nothing is drawn, no window of the program lies
# over the screen, so a compositor may hand a full-screen window the screen:
# not after annotation goes off, nor once the drawing is cleared or every
# stroke has faded, with a compositor or without one (the click catcher). A
# drawing left on screen keeps the overlay, and a stroke drawn as soon as
# annotation is on again shows.
source "${0%/*}/lib.sh"

# Whether a window of the program covers a quarter of the screen or more.
program_covers_screen() { xq covers-of "$OVERLAY" && [[ $XQ != - ]]; }
stroke_drawn() { shows 500 500 "${CYAN[@]}"; }

start_desktop
start_program
wait_for_tray_icon

switch_annotation_on
program_covers_screen || fail "the overlay does not cover the screen while annotating"
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false
wait_while 5 "the empty overlay to go once annotation is off" program_covers_screen

# Back at once: the drag starts as soon as the setting says annotation is on.
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
drag 300 500 700 500
wait_until 5 "the first stroke after annotation came on to show" stroke_drawn

press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false
nap 0.5
stroke_drawn || fail "the drawing vanished when annotation was switched off"
program_covers_screen || fail "the overlay went with a drawing on it"

press_shortcut super+shift+c
wait_while 5 "the clear shortcut to remove the stroke" stroke_drawn
wait_while 5 "the overlay to go once its drawing is cleared" program_covers_screen

# Strokes that fade, drawn without a compositor: the click catcher goes too.
kill -TERM "$PROGRAM_PID"
wait_for_exit
stop_compositor
wait_while 10 "the compositor to stop" compositing
preset_settings autoEraseTimer=2s
start_program
wait_for_shortcut s # the panel restarts as the compositor goes: its tray is no sign
annotate_and_find_overlay
two_cover_the_screen() { xq covers-of "$OVERLAY" && [[ $XQ == *";"* ]]; }
wait_until 5 "the overlay and its click catcher to cover the screen" two_cover_the_screen
drag 300 500 700 500
wait_until 5 "the stroke to show" stroke_drawn
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled false
program_covers_screen || fail "the overlay went with a drawing on it"
wait_while 10 "every stroke to fade" stroke_drawn
wait_while 5 "the overlay to go once every stroke faded" program_covers_screen
program_running || fail "the program ended"
