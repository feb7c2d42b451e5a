# On xfwm4 with its own compositor: the settings window opened over
# full-screen slides shows above the drawing, which its compositor may paint
# over a window stacked above it (settings_over_full_screen_slides.sh).
source "${0%/*}/lib.sh"
E2E_WINDOW_MANAGER=xfwm4
source "${0%/*}/settings_over_full_screen_slides.sh"
