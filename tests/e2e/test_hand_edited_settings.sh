# A settings file edited by hand: numbers outside the settings window's ranges
# are stored back at the nearer end, and a shortcut without a modifier is
# neither grabbed nor kept, while the other shortcuts work.
source "${0%/*}/lib.sh"

# Toggle Annotation on the bare A key (virtual key code 0), Toggle Whiteboard on Super+Shift+W.
plain_a='\"toggleAnnotation\",{\"action\":\"toggleAnnotation\",\"keyCode\":0,\"modifiers\":0}'
whiteboard='\"toggleWhiteboard\",{\"action\":\"toggleWhiteboard\",\"keyCode\":13,\"modifiers\":768}'
preset_settings lineWidth=1e308 haloSize=-40 spotlightIntensity=-3 spotlightRadius=1e9 zoomWindowSize=-200 \
    zoomWindowOffsetX=-500 zoomWindowOffsetY=1e6 "hotkeys=\"@ByteArray([$plain_a,$whiteboard])\""

start_desktop
start_program
wait_for_tray_icon
wait_for_shortcut w

# The other shortcut works, so the table is registered; the bare A key is
# still free for another program to take.
press_shortcut super+shift+w
wait_for_setting isWhiteboardMode true
[[ $("$E2E_GRAB_KEY" a try plain) == grabbed ]] || fail "the bare A key is held by the program"
wait_for_line "Shortcut for Toggle Annotation has no modifier key (Super, Shift, Alt or Ctrl) and is not registered"

for expected in lineWidth=30 haloSize=10 spotlightIntensity=0.1 spotlightRadius=500 zoomWindowSize=100 \
    zoomWindowOffsetX=0 zoomWindowOffsetY=200; do
    setting_is "${expected%=*}" "${expected#*=}" || fail "${expected%=*} is stored as '$(setting "${expected%=*}")'"
done
read_setting hotkeys
[[ $SETTING != *toggleAnnotation* && $SETTING == *toggleWhiteboard* ]] || fail "hotkeys stored as $SETTING"

# Edited by hand while the program runs: the program's next write takes only
# the option it changed, and the edit stays.
sed -i 's/^lineWidth=.*/lineWidth=12/' "$E2E_SETTINGS_FILE"
printf '\n[Custom]\nnote=kept\n' >>"$E2E_SETTINGS_FILE"
press_shortcut super+shift+w
wait_for_setting isWhiteboardMode false
setting_is lineWidth 12 || fail "the edited line width is stored as $(setting lineWidth)"
setting_is note kept || fail "the added key is stored as '$(setting note)'"
