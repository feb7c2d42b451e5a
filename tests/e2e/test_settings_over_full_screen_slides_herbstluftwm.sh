# On herbstluftwm without a compositor: the settings window opened over
# full-screen slides shows above the drawing (settings_over_full_screen_slides.sh).
source "${0%/*}/lib.sh"
E2E_WINDOW_MANAGER=herbstluftwm
start_settings_desktop() { start_desktop nocompositor; }
SETTINGS_MOVES=0
source "${0%/*}/settings_over_full_screen_slides.sh"
