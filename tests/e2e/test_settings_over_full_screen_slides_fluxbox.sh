# On fluxbox, with a compositor: the settings window opened over full-screen
# slides comes over them, and above the drawing, although fluxbox refuses an
# application's own request to focus a window while the slides have the
# keyboard (settings_over_full_screen_slides.sh).
source "${0%/*}/lib.sh"
E2E_WINDOW_MANAGER=fluxbox
source "${0%/*}/settings_over_full_screen_slides.sh"
