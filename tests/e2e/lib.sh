# Harness of the end-to-end tests: a private X server with a window manager,
# a compositor and a tray host, the program under test with its own config
# folder, and helpers to drive it and read what it shows and stores.
# Sourced by test_*.sh, which CTest runs as:
#   bash test_x.sh <program> <grab_key helper> [<pointer_probe helper>].
set -euo pipefail

E2E_PROGRAM=${1:?usage: $0 <quorrivel program> <grab_key helper>}
E2E_GRAB_KEY=${2:?usage: $0 <quorrivel program> <grab_key helper>}
E2E_POINTER_PROBE=${3:-}
E2E_BACKDROP=${4:-}
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quorrivel-e2e.XXXXXX")
E2E_CONFIG_HOME="$E2E_DIR/config"
E2E_SETTINGS_FILE="$E2E_CONFIG_HOME/Quorrivel/Quorrivel.conf"
E2E_OUT="$E2E_DIR/program.out"
E2E_ERR="$E2E_DIR/program.err"
E2E_PIDS=()     # everything we started, stopped in reverse order
PROGRAM_PID=""
SCREEN_WIDTH=1280
SCREEN_HEIGHT=800
TRAY_HEIGHT=32
mkdir -p "$E2E_CONFIG_HOME"

fail() {
    echo "FAIL: $*" >&2
    for log in "$E2E_OUT" "$E2E_ERR" "$E2E_DIR"/*.log; do
        [[ -s $log ]] && { echo "--- $(basename "$log")" >&2; tail -n 40 "$log" >&2; }
    done
    if [[ -n ${DISPLAY:-} ]]; then
        echo "--- window tree" >&2
        timeout 5 xwininfo -root -tree >&2 2>/dev/null || true
    fi
    exit 1
}

# An X server that stops removes its socket by path; if a new server has just
# taken the same display number, that removes the new server's socket. So X
# servers are started and stopped one at a time across all tests on the machine.
E2E_X_LOCK=${TMPDIR:-/tmp}/quorrivel-e2e-xserver.lock
E2E_XVFB_PID=""
E2E_X_LOCK_FD=""
with_x_lock() {
    exec {E2E_X_LOCK_FD}>>"$E2E_X_LOCK"
    flock "$E2E_X_LOCK_FD"
    "$@"
    exec {E2E_X_LOCK_FD}>&-
    E2E_X_LOCK_FD=""
}

stop_x_server() {
    [[ -n $E2E_XVFB_PID ]] && stop_child "$E2E_XVFB_PID"
    return 0
}

# Whether <pid> is a child of this shell not yet reaped. A reaped child's
# number may already belong to another process (another test's X server).
is_our_child() { [[ " $(jobs -p | tr '\n' ' ') " == *" $1 "* ]]; }

# Ends one child of ours: SIGTERM, and SIGKILL when it is still there after a
# short wait (a client busy at that moment may miss or ignore SIGTERM).
stop_child() {
    local pid=$1 i
    is_our_child "$pid" || return 0
    kill "$pid" 2>/dev/null || true
    for ((i = 0; i < 40; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        nap 0.05
    done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
}

cleanup() {
    local status=$?
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        stop_child "${E2E_PIDS[i]}"
    done
    # A test that failed while starting its server still holds the lock.
    [[ -z $E2E_X_LOCK_FD ]] || exec {E2E_X_LOCK_FD}>&-
    E2E_X_LOCK_FD=""
    with_x_lock stop_x_server
    [[ -n ${E2E_KEEP:-} ]] || rm -rf "$E2E_DIR"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A missing tool fails the test: the install step is meant to provide it.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "required tool '$tool' is not installed (scripts/install-deps)"
    done
}
require_tools Xvfb openbox xcompmgr tint2 xdotool import convert xwininfo xprop flock
[[ -x $E2E_PROGRAM ]] || fail "program '$E2E_PROGRAM' is missing"
[[ -x $E2E_GRAB_KEY ]] || fail "helper '$E2E_GRAB_KEY' is missing"

# wait_until <seconds> <description> <command...>: polls the command until it succeeds.
# The seconds are what a quiet machine needs; they are stretched by E2E_WAIT_SCALE
# (3 unless set) so that a machine busy with a parallel build does not fail a test
# that would pass, while a real fault still fails it.
wait_until() {
    local timeout=$(($1 * ${E2E_WAIT_SCALE:-3})) what=$2
    shift 2
    local deadline=$((SECONDS + timeout))
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || fail "timed out after ${timeout}s waiting for: $what"
        nap 0.05
    done
}

# nap <seconds>: sleeps without starting a process (polls run thousands of
# times per test run, and starting a process is most of a poll's cost): a read
# from a pipe that never delivers, held open by this shell.
exec {E2E_NAP_FD}<> <(:)
nap() { read -rt "$1" -u "$E2E_NAP_FD" _ || true; }

# wait_while <seconds> <description> <command...>: polls until the command fails.
wait_while() {
    local timeout=$1 what=$2
    shift 2
    wait_until "$timeout" "$what" fails "$@"
}
fails() { ! "$@"; }

# Given an empty window id (a search that found nothing), xwininfo would wait
# for a click on a window instead; fail at once so that waits keep polling.
xwininfo() {
    local arg
    for arg in "$@"; do
        [[ -n $arg ]] || { echo "xwininfo: empty argument" >&2; return 1; }
    done
    command xwininfo "$@"
}

# Xvfb picks a free display itself (-displayfd); the server is ready once it answers.
# -noreset: without it the server resets when its last client (the readiness
# probe) disconnects, and a client connecting during the reset is refused.
launch_x_server() {
    : >"$E2E_DIR/display"
    # The server must not inherit the lock, or the lock would last as long as the server.
    Xvfb -displayfd 3 -screen 0 "${SCREEN_WIDTH}x${SCREEN_HEIGHT}x24" -nolisten tcp -noreset 3>"$E2E_DIR/display" \
        2>"$E2E_DIR/xvfb.log" {E2E_X_LOCK_FD}>&- &
    E2E_XVFB_PID=$!
    wait_until 30 "Xvfb to report its display" grep -q '[0-9]' "$E2E_DIR/display"
    export DISPLAY=":$(tr -dc 0-9 <"$E2E_DIR/display")"
    wait_until 30 "Xvfb to answer on $DISPLAY" xprop -root _NET_SUPPORTED
}

start_x_server() { with_x_lock launch_x_server; }

start_window_manager() {
    openbox --sm-disable >"$E2E_DIR/openbox.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 30 "openbox to manage the screen" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}

start_compositor() {
    xcompmgr >"$E2E_DIR/xcompmgr.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 30 "xcompmgr to start" sh -c 'xwininfo -root -children | grep -q "\"xcompmgr\""'
}

# A panel along the bottom edge that holds nothing but the system tray.
start_tray() {
    cat >"$E2E_DIR/tint2rc" <<TINT2
panel_items = S
panel_size = 100% $TRAY_HEIGHT
panel_position = bottom center horizontal
panel_layer = top
panel_background_id = 1
rounded = 0
border_width = 0
background_color = #dddddd 100
border_color = #000000 0
systray_padding = 4 4 4
systray_icon_size = 24
autohide = 0
TINT2
    tint2 -c "$E2E_DIR/tint2rc" >"$E2E_DIR/tint2.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 30 "tint2 to start its tray" grep -q "systray started" "$E2E_DIR/tint2.log"
    wait_until 30 "the tray panel window" find_tray_panel
}

# The panel is looked up once: a search through every window fails when one of
# them goes away during it, as the program's click animations do.
E2E_TRAY_PANEL=""
find_tray_panel() {
    E2E_TRAY_PANEL=$(xdotool search --class '^tint2$' 2>/dev/null | head -n 1) && [[ -n $E2E_TRAY_PANEL ]]
}

# The whole desktop; start_desktop notray leaves the tray host out.
start_desktop() {
    start_x_server
    start_window_manager
    start_compositor
    [[ ${1:-} == notray ]] || start_tray
}

# Writes `key=value` lines into the settings file before the program starts.
preset_settings() {
    mkdir -p "$(dirname "$E2E_SETTINGS_FILE")"
    { echo "[General]"; printf '%s\n' "$@"; } >"$E2E_SETTINGS_FILE"
}

start_program() {
    XDG_CONFIG_HOME="$E2E_CONFIG_HOME" "$E2E_PROGRAM" >"$E2E_OUT" 2>"$E2E_ERR" &
    PROGRAM_PID=$!
    E2E_PIDS+=("$PROGRAM_PID")
    # The hot keys are registered and the settings written during start-up.
    wait_until 30 "the program to write its settings" test -s "$E2E_SETTINGS_FILE"
}

program_running() { kill -0 "$PROGRAM_PID" 2>/dev/null; }

# Waits for the program to end and puts its exit status in EXIT_STATUS.
wait_for_exit() {
    wait_while "${1:-10}" "the program to exit" kill -0 "$PROGRAM_PID"
    EXIT_STATUS=0
    wait "$PROGRAM_PID" || EXIT_STATUS=$?
}

# setting <key>: the stored text of one option ("" when absent).
# The stored value of a key, read by the shell itself (it is polled often).
setting() {
    local line
    [[ -r $E2E_SETTINGS_FILE ]] || return 0
    while IFS= read -r line || [[ -n $line ]]; do
        [[ $line == "$1="* ]] && printf '%s\n' "${line#"$1="}"
    done <"$E2E_SETTINGS_FILE"
    return 0
}

setting_is() { [[ $(setting "$1") == "$2" ]]; }

wait_for_setting() { wait_until "${3:-10}" "$1 to be stored as $2" setting_is "$1" "$2"; }

output_has_line() { grep -qxF -- "$1" "$E2E_OUT"; }

wait_for_line() { wait_until "${2:-10}" "the output line '$1'" output_has_line "$1"; }

# The id of the window titled exactly <name> (mapped or not); fails when there is none.
window_id() { xdotool search --name "^$1\$" 2>/dev/null | head -n 1 | grep .; }

wait_for_window() { wait_until "${2:-10}" "a window titled '$1'" window_id "$1"; }

# The program's tray icon window, once embedded in the tray (a descendant of tint2's panel).
tray_icon_id() {
    [[ -n $E2E_TRAY_PANEL ]] || return 1
    xwininfo -tree -id "$E2E_TRAY_PANEL" | awk '/\("quorrivel" "Quorrivel"\)/ { print $1; found = 1; exit } END { exit !found }'
}

wait_for_tray_icon() { wait_until "${1:-30}" "the tray icon to be embedded" tray_icon_id; }

# The centre of a window in root coordinates: "x y".
window_centre() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print int(x + w / 2), int(y + h / 2) }'
}

# Clicks on the tray icon keep a gap longer than the double-click interval
# (400 ms by default), so that each one is a click of its own.
E2E_LAST_TRAY_CLICK_MS=0
now_ms() { echo $(($(date +%s%N) / 1000000)); }
click_tray_icon() {
    local button=$1 icon x y gap
    icon=$(tray_icon_id) || fail "no tray icon to click"
    read -r x y < <(window_centre "$icon")
    gap=$(($(now_ms) - E2E_LAST_TRAY_CLICK_MS))
    ((gap >= 700)) || sleep "0.$(printf '%03d' $((700 - gap)))"
    xdotool mousemove "$x" "$y" click "$button"
    E2E_LAST_TRAY_CLICK_MS=$(now_ms)
}

# Opens the tray menu with <button> (1 left, 3 right) and picks the item that
# the keys after it reach, as a user would with the keyboard.
choose_from_tray_menu() {
    local button=$1
    shift
    click_tray_icon "$button"
    wait_until 5 "the tray menu to open" menu_is_open
    xdotool key "$@"
}

# Whether one of the program's menus is on screen: a mapped window of its
# class placed directly on the root (the tray icon sits inside the panel).
menu_is_open() {
    local id
    for id in $(xdotool search --onlyvisible --classname '^quorrivel$' 2>/dev/null); do
        xwininfo -root -children | grep -q "^ *$(printf '0x%x' "$id") \"Quorrivel\"" && return 0
    done
    return 1
}

# Whether a pointer at (x, y) lands on the window <id> (or the window manager's frame around it).
pointer_lands_on() {
    local id=$1 x=$2 y=$3 under
    xdotool mousemove "$x" "$y"
    under=$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')
    [[ $under == "$id" ]] && return 0
    xwininfo -children -id "$under" | grep -q "^ *$(printf '0x%x' "$id") "
}

# Waits for the overlay window and for it to take the mouse at (x, y); sets OVERLAY to its id.
wait_for_overlay_taking_mouse() {
    wait_for_window "Quorrivel Overlay"
    OVERLAY=$(window_id "Quorrivel Overlay")
    wait_until 5 "the overlay to take the mouse" pointer_lands_on "$OVERLAY" "$1" "$2"
}

CYAN=(50 173 230) # the default stroke colour

# Switches annotation on with its shortcut and waits until the overlay takes the mouse.
switch_annotation_on() {
    press_shortcut super+shift+s
    wait_for_setting isAnnotationEnabled true
    wait_for_overlay_taking_mouse 640 400
}

screenshot() { import -window root "$E2E_DIR/$1.png" && echo "$E2E_DIR/$1.png"; }

# Presses a global shortcut, e.g. press_shortcut super+shift+s.
press_shortcut() { xdotool key "$1"; }

# pixel <png> <x> <y>: the colour there as "r g b" (0-255).
pixel() {
    convert "$1" -format "%[fx:round(255*p{$2,$3}.r)] %[fx:round(255*p{$2,$3}.g)] %[fx:round(255*p{$2,$3}.b)]" info:
}

# pixel_near <png> <x> <y> <r> <g> <b> [tolerance]: whether the pixel is within tolerance of the colour.
pixel_near() {
    local r g b
    read -r r g b < <(pixel "$1" "$2" "$3")
    local t=${7:-6}
    ((r >= $4 - t && r <= $4 + t && g >= $5 - t && g <= $5 + t && b >= $6 - t && b <= $6 + t))
}

# drag <x1> <y1> <x2> <y2>: a pressed-button drag in small relative steps, as a hand makes it.
drag() {
    local x1=$1 y1=$2 x2=$3 y2=$4 steps=12 i
    xdotool mousemove "$x1" "$y1" mousedown 1
    for ((i = 1; i <= steps; i++)); do
        xdotool mousemove $((x1 + (x2 - x1) * i / steps)) $((y1 + (y2 - y1) * i / steps))
        nap 0.02
    done
    xdotool mouseup 1
}

# A private session bus and an accessibility bus, so the program's controls can
# be found by role and name (a11y.py) and the program is started with Qt's
# accessibility bridge switched on. Call before start_program.
E2E_A11Y="$(dirname "${BASH_SOURCE[0]}")/a11y.py"
start_accessibility_bus() {
    require_tools dbus-daemon /usr/libexec/at-spi-bus-launcher /usr/bin/python3
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed (scripts/install-deps)"
    : >"$E2E_DIR/session-bus"
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$E2E_DIR/session-bus" \
        >"$E2E_DIR/dbus.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 30 "the session bus to start" grep -q unix: "$E2E_DIR/session-bus"
    export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$E2E_DIR/session-bus")
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_DIR/at-spi.log" 2>&1 &
    E2E_PIDS+=($!)
    # Asked without activation, so the session bus starts no launcher of its own.
    wait_until 30 "the accessibility bus to start" sh -c 'dbus-send --session --print-reply \
        --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
        string:org.a11y.Bus | grep -q "boolean true"'
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# a11y <command> <role> <name> [value]: see a11y.py; fails the test when the control does not show.
a11y() { /usr/bin/python3 "$E2E_A11Y" "$@" || fail "a11y $*"; }

# Clicks the centre of the showing control of <role> named <name>.
click_control() {
    local x y
    read -r x y < <(a11y centre "$1" "$2")
    [[ -n $x && -n $y ]] || fail "no position for '$2'"
    xdotool mousemove "$x" "$y" click 1
}
