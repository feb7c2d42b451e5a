# First start: the tray icon appears, the 25 options are written with their
# defaults, and every default shortcut is held on the X server.
source "${0%/*}/lib.sh"

start_desktop
start_program
wait_for_tray_icon

expected_keys="autoEraseTimer clickAnimationType haloColor haloShape haloSize hotkeys isAnnotationEnabled
isCursorHaloEnabled isSpotlightEnabled isWhiteboardMode isZoomEnabled launchAtLogin lineWidth magnificationFactor
quickColors selectedColor selectedTool showFloatingToolbar showZoomCrosshair spotlightIntensity spotlightRadius
toolbarPosition zoomWindowOffsetX zoomWindowOffsetY zoomWindowSize"
# The stored keys, each once, are exactly the expected ones.
declare -A times_stored=()
stored_keys=()
file_lines "$E2E_SETTINGS_FILE"
for line in "${FILE_LINES[@]}"; do
    [[ $line =~ ^([A-Za-z]*)= ]] || continue
    key=${BASH_REMATCH[1]}
    stored_keys+=("$key")
    times_stored["=$key"]=$((${times_stored["=$key"]:-0} + 1))
done
read -r -d '' -a expected <<<"$expected_keys" || true
((${#stored_keys[@]} == ${#expected[@]})) || fail "stored keys differ from the 25 options: ${stored_keys[*]}"
for key in "${expected[@]}"; do
    [[ ${times_stored["=$key"]:-0} == 1 ]] || fail "stored keys differ from the 25 options: ${stored_keys[*]}"
done

for pair in isAnnotationEnabled=false isWhiteboardMode=false isCursorHaloEnabled=false selectedTool=pen \
    lineWidth=4 haloShape=ring haloSize=40 magnificationFactor=2x autoEraseTimer=off showZoomCrosshair=true; do
    setting_is "${pair%%=*}" "${pair#*=}" || fail "${pair%%=*} is '$(setting "${pair%%=*}")', expected '${pair#*=}'"
done

# The six default shortcuts (Super+Shift with S, W, H, L, X, C) are taken: a rival client is refused.
keys=swhlxc
grab_results "$keys"
for ((i = 0; i < ${#keys}; i++)); do
    [[ ${GRABS[i]} == refused ]] || fail "Super+Shift+${keys:i:1} is not held by the program"
done
# An unbound combination stays free.
[[ $("$E2E_GRAB_KEY" u try) == grabbed ]] || fail "Super+Shift+U is held although nothing binds it"

# Annotation is off: no overlay window until it is switched on.
! window_id "Quorrivel Overlay" || fail "an overlay window exists although annotation is off"

# The tray shows the application's icon: the blue-violet of its tile, on the grey panel.
# Somewhere in the 24x24 square round the icon's centre, blue exceeds red by
# more than 30 % of the full scale.
tray_icon_centre
square=()
for ((y = CENTRE_Y - 12; y < CENTRE_Y + 12; y++)); do
    for ((x = CENTRE_X - 12; x < CENTRE_X + 12; x++)); do square+=("$x" "$y"); done
done
read_screen "${square[@]}"
blueness=0
for rgb in "${SCREEN[@]}"; do
    read -r r g b <<<"$rgb"
    ((b - r <= blueness)) || blueness=$((b - r))
done
((blueness * 10 > 255 * 3)) || fail "the tray icon does not show the application icon (blue - red at most $blueness of 255)"
program_running || fail "the program ended"
