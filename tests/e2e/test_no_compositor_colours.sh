# Without a compositing manager what the overlay draws shows in its own
# colour at full opacity: a highlighter stroke, a stroke's soft edge and a
# stroke fading out are never darker than the stroke (as they would be if the
# translucent pixels were shown as drawn over black). Faint colours show too.
source "${0%/*}/lib.sh"

DESKTOP=(0 200 0)
STROKE=("${CYAN[@]}")
desktop_or_stroke() { screen_near "$1" "$2" "${DESKTOP[@]}" 12 || screen_near "$1" "$2" "${STROKE[@]}" 10; }

# across_stroke_clean <x> <y1> <y2>: every pixel of the column, read at one
# moment, shows the desktop or the stroke's own colour; none is in between.
across_stroke_clean() {
    local -a points=()
    local y
    for ((y = $2; y <= $3; y++)); do points+=("$1" "$y"); done
    read_screen "${points[@]}"
    for ((y = $2; y <= $3; y++)); do
        desktop_or_stroke "$1" "$y" || fail "($1, $y) shows ${SCREEN["$1 $y"]}, neither the desktop nor the stroke"
    done
}

# watch_fade <x> <y> <seconds>: reads the point until the stroke there is gone;
# every reading while it fades shows its own colour or the desktop.
watch_fade() {
    local seen="" deadline=$((SECONDS + $3 * ${E2E_WAIT_SCALE:-3}))
    while ((SECONDS < deadline)); do
        read_screen "$1" "$2"
        [[ $seen == *"${SCREEN["$1 $2"]}"* ]] || seen+=" (${SCREEN["$1 $2"]})"
        screen_near "$1" "$2" "${DESKTOP[@]}" 12 && return 0
        screen_near "$1" "$2" "${STROKE[@]}" 10 || fail "a fading stroke at ($1, $2) showed, in turn:$seen"
    done
    fail "the stroke did not fade out"
}

start_desktop nocompositor
start_backdrop 100 100 4
preset_settings selectedTool=highlighter lineWidth=12 autoEraseTimer=5s
start_program
wait_for_tray_icon
wait_for_shortcut s
wait_for_line "No compositing manager: clear windows are shaped"

press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
drag 300 500 700 500
stroke_shows() { shows 500 500 "${STROKE[@]}" 8; }
wait_until 5 "the highlighter stroke to show in its own colour" stroke_shows
across_stroke_clean 500 488 512
across_stroke_clean 300 488 512 # the round cap
watch_fade 500 500 10

# A pen stroke: opaque, so it shows over a longer part of its fading.
stop_child "$PROGRAM_PID"
preset_settings lineWidth=12 autoEraseTimer=2s
start_program
wait_for_tray_icon
wait_for_shortcut s
wait_for_line "No compositing manager: clear windows are shaped"
press_shortcut super+shift+s
wait_for_setting isAnnotationEnabled true
drag 300 500 700 500
wait_until 5 "the pen stroke to show" stroke_shows
across_stroke_clean 500 488 512
watch_fade 500 500 6

# Red at 20 % with the pen and at 50 % with the highlighter: shown in red made
# opaque, their soft edges too.
STROKE=(255 0 0)
for faint in "pen 0.2" "highlighter 0.5"; do
    read -r tool alpha <<<"$faint"
    stop_child "$PROGRAM_PID"
    preset_settings selectedTool="$tool" lineWidth=12 \
        "selectedColor=\"@ByteArray({\\\"red\\\":1,\\\"green\\\":0,\\\"blue\\\":0,\\\"alpha\\\":$alpha})\""
    start_program
    wait_for_tray_icon
    wait_for_shortcut s
    press_shortcut super+shift+s
    wait_for_setting isAnnotationEnabled true
    drag 300 500 700 500
    wait_until 5 "the $tool stroke in red at $alpha to show" stroke_shows
    across_stroke_clean 500 488 512
    across_stroke_clean 300 488 512
done
program_running || fail "the program ended"
