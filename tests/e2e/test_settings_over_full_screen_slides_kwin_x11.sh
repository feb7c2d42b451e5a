# On kwin_x11, which composites itself: the settings window opened over full-screen
# slides shows above the drawing (settings_over_full_screen_slides.sh).
source "${0%/*}/lib.sh"
E2E_WINDOW_MANAGER=kwin_x11
start_settings_desktop() { start_desktop notray; }
source "${0%/*}/settings_over_full_screen_slides.sh"
