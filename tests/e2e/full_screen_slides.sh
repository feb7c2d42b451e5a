# What the full-screen slides tests share, on any desktop: the presenter's
# slides, a PDF in mupdf made full screen with its f key, go full screen
# before annotation comes on, and then again after it came on. Each time the
# drawing shows over them: a stroke, the text tool's text, the toolbar; the
# wheel over the drawing does not reach them, while Page_Down, which goes to
# the slides (they keep the keyboard), still turns them; the typed text does
# not reach them; and no task bar or window list holds the overlay. With
# annotation off the drawing stays, and clicks (the wheel) reach the slides
# again. The slides show throughout: the screen never turns black.
# Sourced after lib.sh, once the test has chosen its window manager, or defined
# start_slides_desktop to start a desktop other than start_desktop's.

start_accessibility_bus # the toolbar's tool button is found by its name
declare -F start_slides_desktop >/dev/null || start_slides_desktop() { start_desktop; }
start_slides_desktop
start_program
wait_for_program_ready
start_pdf_slides
toggle_full_screen

# Points of the slides that no stroke, text or toolbar covers.
CLEAR=(100 150 100 700 1180 700)
slide_is_shown() { slide_shows "$SLIDE" "${CLEAR[@]}"; }
wait_until 5 "the first page to show full screen" slide_is_shown

# turn_slides <page step> <xdotool command...>: turns the slides by the step
# with a key or a click, and waits for that page to show.
turn_slides() {
    SLIDE=$((SLIDE + $1))
    shift
    xdotool "$@"
    wait_until 5 "page $SLIDE to show after: $*" slide_is_shown
}
turn_slides +1 key Next

slides_keep_the_keyboard() {
    holds_the_keyboard "$SLIDES" || fail "$1 took the keyboard from the slides (active: $XQ)"
}
stroke_shows() { shows "$1" "$2" "${CYAN[@]}"; }
# drawing_over_the_slides <y>: the overlay lies above the slides' frame, and the stroke along row y shows.
drawing_over_the_slides() {
    xq stacked-above "$OVERLAY" "$SLIDES"
    [[ $XQ == 1 ]] && stroke_shows 450 "$1"
}
# The program holds the keyboard: the window that has it is one of its own.
program_has_the_keyboard() {
    xq focus
    xq same-client "$XQ" "$OVERLAY"
    [[ $XQ == 1 ]]
}
# No window of the program's but the settings window is one a window manager
# lists (_NET_CLIENT_LIST, what task bars and window switchers show).
overlay_unlisted() {
    local entry id kind title
    xq windows-of "$OVERLAY"
    local IFS=';'
    # shellcheck disable=SC2206 # split at the semicolons
    local -a entries=($XQ)
    IFS=$' \t\n'
    for entry in "${entries[@]}"; do
        read -r id kind _ title <<<"$entry"
        [[ $kind != managed || $title == "Quorrivel Settings" ]] ||
            fail "$1: the window manager lists '$title' ($id): $XQ"
    done
}
# choose_tool <tool button's name> <Down presses> <tool> <when>: the tool,
# from the toolbar's menu, which holds the keyboard only while it is open.
choose_tool() {
    local -a keys=()
    while ((${#keys[@]} < $2)); do keys+=(Down); done
    click_control "push button" "$1"
    wait_until 5 "the tool menu to open $4" menu_is_open
    xdotool key "${keys[@]}" Return
    wait_for_setting selectedTool "$3"
    wait_while 5 "the tool menu to close $4" menu_is_open
}

# annotate_over_the_slides <y> <when>: with annotation on over the full-screen
# slides, a stroke along the row y, the slides turned, text typed 150 pixels
# below it; then annotation off and clicks through.
annotate_over_the_slides() {
    local y=$1 when=$2 text_y=$(($1 + 150))
    wait_for_window "Quorrivel Overlay"
    OVERLAY=$WINDOW_ID
    # The overlay, or without a compositor the window that takes its clicks, takes the mouse.
    wait_while 5 "the overlay to take the mouse over the slides $when" pointer_lands_on "$SLIDES" 450 "$y"
    slides_keep_the_keyboard "switching annotation on $when"
    # mupdf may still be drawing the page at the size it has just taken.
    wait_until 5 "the slides to show once annotation came on $when" slide_is_shown
    drag 300 "$y" 600 "$y"
    wait_until 5 "the stroke drawn $when to show over the slides" stroke_shows 450 "$y"
    slide_is_shown || fail "the stroke drawn $when turned the slides or hid them"
    # The slides raised to the very top, over every sibling (as a window
    # manager may raise them): the drawing comes over them again.
    xq raise-top "$SLIDES"
    [[ $XQ == 1 ]] || fail "the slides could not be raised to the top $when"
    wait_until 5 "the drawing to come over the slides raised to the top $when" drawing_over_the_slides "$y"
    # The wheel over the drawing stays with it; had it reached the slides,
    # Page_Down would show the page after next.
    xdotool mousemove 900 "$y" click 5
    turn_slides +1 key Next
    stroke_shows 450 "$y" || fail "the stroke drawn $when vanished when the slides turned"
    slides_keep_the_keyboard "the stroke and the page turned $when"

    # The text tool's field borrows the keyboard while text is typed. Of what
    # is typed, c would turn mupdf's page grey.
    choose_tool Pen 4 text "$when"
    slides_keep_the_keyboard "the tool menu $when"
    text_drawn 300 "$text_y" && fail "the screen shows the stroke colour where the text goes $when"
    xdotool mousemove 300 "$text_y" click 1
    wait_until 5 "the text field $when to take the keyboard" program_has_the_keyboard
    # The presenter starts typing a moment later: by then a window manager
    # whose focus follows the mouse has acted on any crossing the loan caused.
    nap 0.6
    program_has_the_keyboard || fail "the text field $when lost the keyboard before the typing began"
    xdotool type MMcMM
    xdotool key Return
    wait_until 5 "the keyboard to go back to the slides after the text $when" holds_the_keyboard "$SLIDES"
    wait_until 5 "the text typed $when to show" text_drawn 300 "$text_y"
    slide_is_shown || fail "the typed text reached the slides, or hid them, $when"
    # The drawing stays above the slides once they have the keyboard back.
    turn_slides +1 key Next
    stroke_shows 450 "$y" || fail "the stroke drawn $when went under the slides after the text"
    text_drawn 300 "$text_y" || fail "the text typed $when went under the slides"
    choose_tool Text 1 pen "$when"
    overlay_unlisted "annotating $when"

    press_shortcut super+shift+s
    wait_for_setting isAnnotationEnabled false
    stroke_shows 450 "$y" || fail "the stroke drawn $when vanished when annotation went off"
    slide_is_shown || fail "the slides do not show once annotation went off $when"
    # On the drawing and beside it, the wheel turns the slides.
    turn_slides -1 mousemove 450 "$y" click 4
    turn_slides +1 mousemove 900 "$y" click 5
    slides_keep_the_keyboard "switching annotation off $when"
    overlay_unlisted "annotation off $when"
}

# keyboard_stays_beside_another_window: for a window manager whose focus
# follows the mouse. The slides, back in a window, sit beside another
# program's window (the key counter); annotation goes off while the pointer
# rests over that other window, and the keyboard stays with the slides.
side_by_side() {
    local slides_right
    window_info -id "$SLIDES" || return 1
    slides_right=$((WIN_X + WIN_W))
    window_info -id "$KEY_COUNTER" && ((WIN_X >= slides_right))
}
keyboard_stays_beside_another_window() {
    local heard
    toggle_full_screen
    start_key_counter # focused as it maps
    # Side by side, where the window manager leaves the placing to programs.
    xdotool windowsize "$SLIDES" $((SCREEN_WIDTH / 2 - 20)) 600 windowmove "$SLIDES" 0 0 \
        windowmove "$KEY_COUNTER" $((SCREEN_WIDTH / 2 + 20)) 100
    wait_until 5 "the slides and the other window to sit side by side" side_by_side
    window_info -id "$SLIDES" || fail "the slides' window is gone"
    local slides_centre=("$CENTRE_X" "$CENTRE_Y")
    # The pointer goes over the other window, then into the slides, which the
    # window manager focuses as it enters.
    window_info -id "$KEY_COUNTER" || fail "the key counter's window is gone"
    wait_until 5 "the pointer to reach the other window" pointer_lands_on "$KEY_COUNTER" "$CENTRE_X" "$CENTRE_Y"
    xdotool mousemove "${slides_centre[@]}"
    wait_until 5 "the slides to take the keyboard where the pointer went" holds_the_keyboard "$SLIDES"
    press_shortcut super+shift+s
    wait_for_setting isAnnotationEnabled true
    wait_while 5 "the overlay to take the mouse" pointer_lands_on "$SLIDES" "${slides_centre[@]}"
    window_info -id "$KEY_COUNTER" || fail "the key counter's window is gone"
    xdotool mousemove "$CENTRE_X" "$CENTRE_Y"
    slides_keep_the_keyboard "the pointer resting over another window while annotating"
    keys_heard
    heard=${#KEYS_HEARD[@]}
    press_shortcut super+shift+s
    wait_for_setting isAnnotationEnabled false
    wait_until 5 "the pointer to reach the other window" pointer_lands_on "$KEY_COUNTER" "$CENTRE_X" "$CENTRE_Y"
    # The hand on the mouse moves it a little: the server, had it not yet
    # found the pointer in the other window, would now tell of the crossing.
    xdotool mousemove_relative 1 1
    nap 1 # time for the window manager to act on the pointer entering the other window
    slides_keep_the_keyboard "switching annotation off with the pointer over another window"
    SLIDE=$((SLIDE + 1))
    xdotool key Next
    wait_until 5 "Page_Down to turn the slides" slide_shows "$SLIDE" "${slides_centre[@]}"
    keys_heard
    ((${#KEYS_HEARD[@]} == heard)) || fail "keys reached the window under the pointer: ${KEYS_HEARD[*]:heard}"
}

# Full screen before annotation comes on.
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
annotate_over_the_slides 300 "(full screen first)"

# Full screen after annotation came on: the slides, back in a window, go full
# screen over the overlay.
press_shortcut super+shift+c
toggle_full_screen
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
toggle_full_screen
annotate_over_the_slides 250 "(full screen later)"
program_running || fail "the program ended"
