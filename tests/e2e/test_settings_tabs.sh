# Every settings tab changes the stored options through its controls, found
# on the accessibility bus by role and name and clicked where they show; the
# choices survive a restart, and Reset returns them, removing the autostart
# entry that "Launch at Login" made.
source "${0%/*}/lib.sh"

start_desktop
start_accessibility_bus
start_program
wait_for_tray_icon
autostart="$E2E_CONFIG_HOME/autostart/quorrivel.desktop"

open_settings() {
    open_preferences
}
open_settings

# General: the check box writes the option and the autostart entry, which
# starts this very program by its absolute path.
click_control "check box" "Launch at Login"
wait_for_setting launchAtLogin true
wait_until 10 "the autostart entry" test -s "$autostart"
has_line "$autostart" "Exec=\"$(realpath "$E2E_PROGRAM")\"" || fail "unexpected entry: $(cat "$autostart")"

# Annotation: the line width slider, set as a screen reader sets it (position 11 is 12pt).
click_control "push button" "Annotation"
a11y set-value slider "Line Width" 11
wait_for_setting lineWidth 12
a11y has label "12pt"

# Cursor Halo: the switch is bound to the halo; the store follows it.
click_control "push button" "Cursor Halo"
click_control "check box" "Enable Cursor Halo"
wait_for_setting isCursorHaloEnabled true

# Spotlight & Zoom: its title keeps the ampersand on the bus too.
click_control "push button" "Spotlight & Zoom"
click_control "check box" "Show Crosshair"
wait_for_setting showZoomCrosshair false

click_control "push button" "About"
a11y has label "Built with Qt 6 & X11"

# Everything chosen survives a restart (the program writes every option back as it loads it).
choose_from_tray_menu 3 Up Return # "Quit"
wait_for_exit 15
start_program
wait_for_tray_icon
for pair in launchAtLogin=true lineWidth=12 isCursorHaloEnabled=true showZoomCrosshair=false; do
    setting_is "${pair%%=*}" "${pair#*=}" || fail "${pair%%=*} is '$(setting "${pair%%=*}")' after a restart"
done
test -s "$autostart" || fail "the autostart entry went at the restart"

# Reset returns every default and removes the entry.
open_settings
click_control "push button" "Reset"
wait_for_setting launchAtLogin false
wait_for_setting lineWidth 4
wait_for_setting showZoomCrosshair true
wait_while 10 "the autostart entry to go" test -e "$autostart"
program_running || fail "the program ended"
