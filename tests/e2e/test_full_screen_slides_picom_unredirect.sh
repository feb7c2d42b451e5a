# On openbox with picom told to stop compositing for a full-screen window
# (--unredir-if-possible, xrender backend): while the drawing lies above the
# slides picom keeps compositing, so the slides show around the drawing and the
# screen never turns black (full_screen_slides.sh).
source "${0%/*}/lib.sh"
start_slides_desktop() {
    start_desktop nocompositor notray
    require_tools picom
    picom --backend xrender --unredir-if-possible >"$E2E_DIR/picom.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 30 "picom to start" compositing
    start_tray
}
source "${0%/*}/full_screen_slides.sh"
