# First start: the tray icon appears, the 25 options are written with their
# defaults, and every default shortcut is held on the X server.
source "$(dirname "$0")/lib.sh"

start_desktop
start_program
wait_for_tray_icon

expected_keys="autoEraseTimer clickAnimationType haloColor haloShape haloSize hotkeys isAnnotationEnabled
isCursorHaloEnabled isSpotlightEnabled isWhiteboardMode isZoomEnabled launchAtLogin lineWidth magnificationFactor
quickColors selectedColor selectedTool showFloatingToolbar showZoomCrosshair spotlightIntensity spotlightRadius
toolbarPosition zoomWindowOffsetX zoomWindowOffsetY zoomWindowSize"
stored_keys=$(sed -n 's/^\([A-Za-z]*\)=.*/\1/p' "$E2E_SETTINGS_FILE" | sort | tr '\n' ' ')
[[ $stored_keys == "$(echo $expected_keys | tr ' ' '\n' | sort | tr '\n' ' ')" ]] ||
    fail "stored keys differ from the 25 options: $stored_keys"

for pair in isAnnotationEnabled=false isWhiteboardMode=false isCursorHaloEnabled=false selectedTool=pen \
    lineWidth=4 haloShape=ring haloSize=40 magnificationFactor=2x autoEraseTimer=off showZoomCrosshair=true; do
    setting_is "${pair%%=*}" "${pair#*=}" || fail "${pair%%=*} is '$(setting "${pair%%=*}")', expected '${pair#*=}'"
done

# The six default shortcuts (Super+Shift with S, W, H, L, X, C) are taken: a rival client is refused.
for key in s w h l x c; do
    [[ $("$E2E_GRAB_KEY" "$key" try || true) == refused ]] || fail "Super+Shift+$key is not held by the program"
done
# An unbound combination stays free.
[[ $("$E2E_GRAB_KEY" u try) == grabbed ]] || fail "Super+Shift+U is held although nothing binds it"

# Annotation is off: no overlay window until it is switched on.
! window_id "Quorrivel Overlay" >/dev/null || fail "an overlay window exists although annotation is off"

# The tray shows the application's icon: the blue-violet of its tile, on the grey panel.
shot=$(screenshot tray)
read -r x y < <(window_centre "$(tray_icon_id)")
blueness=$(convert "$shot" -crop "24x24+$((x - 12))+$((y - 12))" -fx 'b-r' -format '%[fx:maxima]' info:)
awk -v b="$blueness" 'BEGIN { exit !(b > 0.3) }' || fail "the tray icon does not show the application icon ($blueness)"
program_running || fail "the program ended"
