# An X server without RandR, and the program in an IPC namespace of its own
# (as on a display forwarded from another machine), so that the server cannot
# attach its shared memory: the root window is the one display, the lens reads
# it with GetImage and magnifies what is under the pointer.
source "${0%/*}/lib.sh"
source "${0%/*}/lens.sh"
require_tools unshare

E2E_XVFB_ARGS=(-extension RANDR)
start_desktop
start_backdrop 400 300 10
E2E_PROGRAM_REAL=$E2E_PROGRAM
E2E_PROGRAM=$E2E_DIR/in-own-ipc-namespace
printf '#!/bin/sh\nexec unshare --ipc "%s" "$@"\n' "$E2E_PROGRAM_REAL" >"$E2E_PROGRAM"
chmod +x "$E2E_PROGRAM"
start_program
wait_for_tray_icon

switch_lens_on
point_lens_at 400 300
wait_until 10 "the lens to magnify the square under the pointer" lens_shows_square 400 300
wait_for_line "The X server could not attach a shared-memory segment; the lens reads the screen with GetImage"
wait_for_line "Available displays: 1"

press_shortcut super+shift+x
wait_for_setting isZoomEnabled false
wait_for_line "Screen capture stopped"
program_running || fail "the program ended"
