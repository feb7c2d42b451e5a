# Harness of the end-to-end tests: a private X server with a window manager,
# a compositor and a tray host, the program under test with its own config
# folder, and helpers to drive it and read what it shows and stores.
# Sourced by test_*.sh (as "${0%/*}/lib.sh"), which CTest runs as
#   bash /path/to/test_x.sh <program> <grab_key> <pointer_probe> <backdrop> <xquery> <key_counter> <in_process_tests>
# (the last six are the helpers and the test program built next to the tests).
#
# Starting a process is most of what a poll costs, and on a machine that runs
# many tests at once process starts queue up behind one another. So the shell
# does the parsing itself (no pipelines of grep, awk and friends), functions
# hand back results in variables instead of through $(...), and questions to
# the X server go to one helper that runs beside the test (e2e_xquery).
set -euo pipefail

E2E_USAGE="usage: $0 <quorrivel program> <grab_key helper> <pointer_probe> <backdrop> <xquery> <key_counter> <in_process_tests>"
E2E_PROGRAM=${1:?$E2E_USAGE}
E2E_GRAB_KEY=${2:?$E2E_USAGE}
E2E_POINTER_PROBE=${3:-}
E2E_BACKDROP=${4:-}
E2E_XQUERY=${5:-}
E2E_KEY_COUNTER=${6:-}
E2E_IN_PROCESS_TESTS=${7:-}
E2E_HERE=${BASH_SOURCE[0]%/*}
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
# A runtime folder of its own, private as a login session's, so that what the
# program keeps there (its one-instance lock and socket) stays with the test.
export XDG_RUNTIME_DIR="$E2E_DIR/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# A home of its own, empty as a new account's: what the desktop programs and
# the program keep in a home (a window manager's first-run set-up, a wallpaper
# setter's note, caches) stays with the test and never reaches the user's.
export HOME="$E2E_DIR/home"
mkdir "$HOME"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME

# No session bus unless a test starts one (start_accessibility_bus): an address
# that fails at once, so that no client autolaunches a bus of its own and none
# reaches the bus of the desktop the tests happen to run in.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_DIR/no-session-bus"

# fail reports on the test's own stderr, also from inside a wait (whose
# command's output is thrown away).
exec {E2E_STDERR}>&2
fail() {
    local log
    exec 2>&"$E2E_STDERR"
    echo "FAIL: $*" >&2
    # Something outside the test (a clean-up of /tmp) took its folder: its
    # files, sockets and the program's settings went with it.
    [[ -d $E2E_DIR ]] || echo "(the test's folder $E2E_DIR was removed while it ran)" >&2
    for log in "$E2E_OUT" "$E2E_ERR" "$E2E_DIR"/*.log; do
        [[ -s $log ]] && { echo "--- ${log##*/}" >&2; tail -n 40 "$log" >&2; }
    done
    if [[ -n ${DISPLAY:-} ]]; then
        echo "--- window tree (the keyboard with: $(timeout 5 xdotool getwindowfocus 2>/dev/null))" >&2
        timeout 5 xwininfo -root -tree >&2 2>/dev/null || true
        # What the screen showed, for a run with E2E_KEEP set.
        [[ -z ${E2E_KEEP:-} ]] || timeout 5 import -window root "$E2E_DIR/failure.png" 2>/dev/null || true
    fi
    exit 1
}

E2E_XVFB_PID=""
stop_x_server() {
    [[ -n $E2E_XVFB_PID ]] && stop_child "$E2E_XVFB_PID"
    return 0
}

# Whether <pid> is still a child of this shell, as the kernel sees it. Bash
# reaps a child as soon as it ends, and its number may then go to another
# process at once (pid_max can be small): another test's X server, say.
# The parent's pid is the 2nd field after the command name in /proc/<pid>/stat;
# the name is in parentheses and may itself hold spaces and parentheses.
is_our_child() {
    local stat re='^[0-9]+ \(.*\) [A-Za-z] ([0-9]+) '
    [[ $1 =~ ^[0-9]+$ ]] || return 1
    read -r stat 2>/dev/null </proc/"$1"/stat || return 1
    [[ $stat =~ $re && ${BASH_REMATCH[1]} == "$$" ]]
}

# Ends one child of ours: SIGTERM, and SIGKILL when it is still there after a
# short wait (a client busy at that moment may miss or ignore SIGTERM).
stop_child() {
    local pid=$1 i
    is_our_child "$pid" || return 0
    kill "$pid" 2>/dev/null || true
    for ((i = 0; i < 40; i++)); do
        is_our_child "$pid" || break
        nap 0.05
    done
    is_our_child "$pid" && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
}

cleanup() {
    local status=$?
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        stop_child "${E2E_PIDS[i]}"
    done
    stop_x_server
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
require_tools Xvfb openbox xcompmgr tint2 xdotool xwininfo xprop
[[ -x $E2E_PROGRAM ]] || fail "program '$E2E_PROGRAM' is missing"
[[ -x $E2E_GRAB_KEY ]] || fail "helper '$E2E_GRAB_KEY' is missing"
[[ -x $E2E_XQUERY ]] || fail "helper e2e_xquery is missing"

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

# Reading text files without starting a process. Each looks at whole lines, as grep does.
# file_lines <file>: the file's lines in FILE_LINES (none when it is missing).
file_lines() {
    FILE_LINES=()
    [[ -r $1 ]] && mapfile -t FILE_LINES <"$1"
    return 0
}
# has_line <file> <line>: whether the file holds that exact line.
has_line() {
    local line
    file_lines "$1"
    for line in "${FILE_LINES[@]}"; do [[ $line == "$2" ]] && return 0; done
    return 1
}
# has_text <file> <text>: whether a line of the file holds the text.
has_text() {
    local line
    file_lines "$1"
    for line in "${FILE_LINES[@]}"; do [[ $line == *"$2"* ]] && return 0; done
    return 1
}
# count_lines <file> <pattern>: puts the number of lines that match the shell pattern in COUNT.
count_lines() {
    local line
    COUNT=0
    file_lines "$1"
    for line in "${FILE_LINES[@]}"; do
        # shellcheck disable=SC2053 # the pattern is meant as a pattern
        [[ $line == $2 ]] && COUNT=$((COUNT + 1))
    done
    return 0
}
# file_text <file>: the whole file, as it is, in FILE_TEXT ("" when it is missing).
file_text() {
    local -a lines=()
    [[ -r $1 ]] && mapfile lines <"$1"
    printf -v FILE_TEXT '%s' "${lines[@]}"
}

# Given an empty window id (a search that found nothing), xwininfo would wait
# for a click on a window instead; fail at once so that waits keep polling.
# (The harness calls the program itself, after the same check, so that $(...)
# starts one process, not a subshell and then the program.)
xwininfo() {
    no_empty_argument "$@" || { echo "xwininfo: empty argument" >&2; return 1; }
    command xwininfo "$@"
}
no_empty_argument() {
    local arg
    for arg in "$@"; do [[ -n $arg ]] || return 1; done
}

# xq <question...>: asks e2e_xquery (see xquery.cpp), which runs beside the
# test from the X server's start, and puts its one-line answer in XQ.
xq() {
    [[ -n ${E2E_XQ[1]-} ]] || fail "e2e_xquery is not running (asked: $*)"
    printf '%s\n' "$*" >&"${E2E_XQ[1]}"
    IFS= read -r -t 60 -u "${E2E_XQ[0]}" XQ || fail "e2e_xquery did not answer: $*"
    [[ $XQ != "?" ]] || fail "e2e_xquery did not understand: $*"
}
start_x_query() {
    coproc E2E_XQ { exec "$E2E_XQUERY" 2>>"$E2E_DIR/xquery.log"; }
    E2E_PIDS+=("$E2E_XQ_PID")
    IFS= read -r -t 60 -u "${E2E_XQ[0]}" XQ && [[ $XQ == ready ]] || fail "e2e_xquery did not start"
}

# Each test's X server is given its display number, from E2E_DISPLAY_BASE (300
# unless set) on, trying the next while a number is taken. The server itself
# settles who gets a number: it takes the lock file /tmp/.X<n>-lock first
# (atomically, by link) and exits when another live server holds it, and on
# the way out it removes its socket before that lock file, so a server that
# starts on a number cannot lose its socket to one that is stopping. (With
# -displayfd the server takes no lock file, and it raced with stopping servers.)
# -noreset: without it the server resets when its last client (the readiness
# probe) disconnects, and a client connecting during the reset is refused.
# -r: no key repeat. A key that xdotool presses and releases is held for as
# long as xdotool or the server waits for a processor between the two, and on
# a busy machine that can pass the repeat delay: the key then acts twice (f
# takes mupdf full screen and straight back). A test of a held key turns
# repeat on (xset r on).
start_x_server() {
    local base=${E2E_DISPLAY_BASE:-300} i number
    # Tests that start together begin at different numbers.
    for ((i = 0; i < 200; i++)); do
        number=$((base + ($$ + i) % 200))
        launch_x_server "$number" && return 0
    done
    fail "no free display number from $base on"
}
# Extra arguments for Xvfb, e.g. E2E_XVFB_ARGS=(-extension MIT-SHM) for a server without it.
E2E_XVFB_ARGS=()
launch_x_server() {
    Xvfb ":$1" -screen 0 "${SCREEN_WIDTH}x${SCREEN_HEIGHT}x24" -nolisten tcp -noreset -r "${E2E_XVFB_ARGS[@]}" \
        2>"$E2E_DIR/xvfb.log" &
    E2E_XVFB_PID=$!
    # The number is ours once the lock file names our server; until then the
    # server may still find it taken and exit.
    wait_until 30 "Xvfb to lock display :$1" x_server_locked "$1"
    if ! is_our_child "$E2E_XVFB_PID"; then
        wait "$E2E_XVFB_PID" 2>/dev/null || true
        E2E_XVFB_PID=""
        return 1
    fi
    export DISPLAY=":$1"
    wait_until 30 "Xvfb to answer on $DISPLAY" xprop -root _NET_SUPPORTED
    start_x_query
}
# Succeeds when the lock file of display <n> names our server, or when our server is gone.
x_server_locked() {
    local pid
    is_our_child "$E2E_XVFB_PID" || return 0
    read -r pid 2>/dev/null <"/tmp/.X$1-lock" && [[ $pid == "$E2E_XVFB_PID" ]]
}


# The window manager: openbox, or fluxbox, xfwm4, icewm, herbstluftwm or jwm when E2E_WINDOW_MANAGER says so.
# On openbox and xfwm4 the focus follows the mouse when E2E_FOCUS_FOLLOWS_MOUSE is set.
# Fluxbox runs from a configuration of the test's own, with its tool bar (a
# task list and a clock, no tray: tint2 holds that) along the top edge. It is
# kept in ~/.fluxbox: when that folder is missing, fluxbox takes the run for a
# user's first, makes the folder and copies the system's defaults over the
# file given with -rc (tool bar with a tray, a wallpaper) before it reads it.
E2E_WINDOW_MANAGER=${E2E_WINDOW_MANAGER:-openbox}
start_window_manager() {
    case $E2E_WINDOW_MANAGER in
    openbox)
        local -a config=()
        if [[ -n ${E2E_FOCUS_FOLLOWS_MOUSE:-} ]]; then
            # openbox's own configuration, but that the focus follows the mouse
            local rc
            rc=$(</etc/xdg/openbox/rc.xml)
            printf '%s\n' "${rc/<followMouse>no</<followMouse>yes<}" >"$E2E_DIR/openbox.xml"
            config=(--config-file "$E2E_DIR/openbox.xml")
        fi
        openbox --sm-disable "${config[@]}" >"$E2E_DIR/openbox.log" 2>&1 &
        ;;
    fluxbox)
        require_tools fluxbox
        mkdir -p "$HOME/.fluxbox"
        cat >"$HOME/.fluxbox/init" <<FLUXBOX
session.configVersion: 13
session.screen0.toolbar.visible: true
session.screen0.toolbar.placement: TopCenter
session.screen0.toolbar.tools: iconbar, clock
session.screen0.toolbar.widthPercent: 100
session.screen0.iconbar.mode: {static groups} (workspace)
session.screen0.focusModel: ClickFocus
session.screen0.focusNewWindows: true
session.screen0.workspaces: 1
session.keyFile: $HOME/.fluxbox/keys
session.appsFile: $HOME/.fluxbox/apps
session.styleFile: /usr/share/fluxbox/styles/bloe
FLUXBOX
        : >"$HOME/.fluxbox/keys"
        : >"$HOME/.fluxbox/apps"
        fluxbox -rc "$HOME/.fluxbox/init" >"$E2E_DIR/fluxbox.log" 2>&1 &
        ;;
    xfwm4)
        # XFCE's window manager, outside an XFCE session: it reads its settings
        # through xfconf's daemon, on the session bus. The daemon is started
        # here rather than by the bus, so that it is stopped with the test
        # (it writes its files into the home as it ends). xfwm4 composites
        # itself, as E2E_XFWM4_COMPOSITOR (on or off) says; no vertical sync,
        # which would want OpenGL.
        local -a xfconfd=(/usr/lib/*/xfce4/xfconf/xfconfd)
        require_tools xfwm4
        [[ -x ${xfconfd[0]} ]] || fail "xfconfd is not installed (scripts/install-deps)"
        start_session_bus
        if [[ -n ${E2E_FOCUS_FOLLOWS_MOUSE:-} ]]; then
            mkdir -p "$HOME/.config/xfce4/xfconf/xfce-perchannel-xml"
            cat >"$HOME/.config/xfce4/xfconf/xfce-perchannel-xml/xfwm4.xml" <<XFWM4
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfwm4" version="1.0">
  <property name="general" type="empty">
    <property name="click_to_focus" type="bool" value="false"/>
  </property>
</channel>
XFWM4
        fi
        "${xfconfd[0]}" >"$E2E_DIR/xfconfd.log" 2>&1 &
        E2E_PIDS+=($!)
        wait_until 10 "xfconfd to serve the session bus" bus_name_owned org.xfce.Xfconf
        xfwm4 --compositor="$E2E_XFWM4_COMPOSITOR" --vblank=off --sm-client-disable \
            >"$E2E_DIR/xfwm4.log" 2>&1 &
        ;;
    icewm)
        # Its own task bar along the bottom; the configuration of its own in ~/.icewm.
        require_tools icewm
        icewm >"$E2E_DIR/icewm.log" 2>&1 &
        ;;
    herbstluftwm)
        # A tiling window manager, with the rules of its own example set-up:
        # new windows take the focus, docks (tint2) are left alone; no panel.
        require_tools herbstluftwm herbstclient
        cat >"$E2E_DIR/herbstluftwm-autostart" <<'HERBSTLUFTWM'
#!/bin/sh
herbstclient rule focus=on
herbstclient rule windowtype~'_NET_WM_WINDOW_TYPE_(NOTIFICATION|DOCK|DESKTOP)' manage=off
HERBSTLUFTWM
        chmod +x "$E2E_DIR/herbstluftwm-autostart"
        herbstluftwm --autostart "$E2E_DIR/herbstluftwm-autostart" >"$E2E_DIR/herbstluftwm.log" 2>&1 &
        ;;
    jwm)
        # jwm with the system's configuration, as a new account has it: its
        # own tray (with a dock for tray icons) along the bottom, sloppy focus.
        require_tools jwm
        jwm >"$E2E_DIR/jwm.log" 2>&1 &
        ;;
    mutter | muffin)
        # GNOME's and Cinnamon's window managers, each its own compositor,
        # outside their desktops; they want a session bus.
        require_tools "$E2E_WINDOW_MANAGER"
        start_session_bus
        "$E2E_WINDOW_MANAGER" --x11 --replace --sm-disable >"$E2E_DIR/$E2E_WINDOW_MANAGER.log" 2>&1 &
        ;;
    kwin_x11)
        # KDE's window manager, its own compositor (OpenGL in software on Xvfb)
        require_tools kwin_x11
        start_session_bus
        kwin_x11 --replace >"$E2E_DIR/kwin_x11.log" 2>&1 &
        ;;
    *) fail "unknown window manager '$E2E_WINDOW_MANAGER'" ;;
    esac
    E2E_WINDOW_MANAGER_PID=$!
    E2E_PIDS+=($!)
    wait_until 30 "$E2E_WINDOW_MANAGER to manage the screen" window_manager_checked_in
}
window_manager_checked_in() { xq wm && [[ $XQ == 1 ]]; }
E2E_XFWM4_COMPOSITOR=on

# restart_window_manager <id>: the window manager restarts in place (SIGHUP, as
# after an edit of its menu or style), letting every window go and framing it
# anew; waits until the window <id> is in a new frame.
restart_window_manager() {
    local before
    parent_of "$1" || fail "window $1 has no parent"
    before=$PARENT
    kill -HUP "$E2E_WINDOW_MANAGER_PID"
    wait_until 30 "$E2E_WINDOW_MANAGER to frame window $1 anew" framed_anew "$1" "$before"
}
# parent_of <id>: the window's parent, in PARENT; whether that is not the root.
parent_of() {
    local tree re=$'Root window id: (0x[0-9a-f]+).*Parent window id: (0x[0-9a-f]+)'
    tree=$(xwininfo -id "$1" -tree 2>/dev/null) || return 1
    [[ $tree =~ $re ]] || return 1
    PARENT=${BASH_REMATCH[2]}
    [[ $PARENT != "${BASH_REMATCH[1]}" ]]
}
framed_anew() { parent_of "$1" && [[ $PARENT != "$2" ]]; }

E2E_COMPOSITOR_PID=""
start_compositor() {
    xcompmgr >"$E2E_DIR/xcompmgr.log" 2>&1 &
    E2E_COMPOSITOR_PID=$!
    E2E_PIDS+=("$E2E_COMPOSITOR_PID")
    wait_until 30 "xcompmgr to start" compositor_window_shows
}
compositor_window_shows() { xq root-child xcompmgr && [[ $XQ == 1 ]]; }
# Whether a compositing manager holds the screen.
compositing() { xq compositing && [[ $XQ == 1 ]]; }
stop_compositor() {
    stop_child "$E2E_COMPOSITOR_PID"
    E2E_COMPOSITOR_PID=""
}

# A panel along the bottom edge with a task bar and the system tray, as on a
# user's desktop; with TRAY_MONITOR set (1 the first), along that monitor's
# bottom edge only.
TRAY_MONITOR=""
E2E_TRAY_PID=""
start_tray() {
    local rc
    IFS= read -r -d '' rc <<TINT2 || true
panel_items = TS
panel_size = 100% $TRAY_HEIGHT
panel_position = bottom center horizontal
${TRAY_MONITOR:+panel_monitor = $TRAY_MONITOR}
panel_layer = top
panel_background_id = 1
rounded = 0
border_width = 0
background_color = #dddddd 100
border_color = #000000 0
systray_padding = 4 4 4
taskbar_mode = single_desktop
task_maximum_size = 160 $TRAY_HEIGHT
task_text = 1
task_icon = 0
task_font_color = #000000 100
systray_icon_size = 24
autohide = 0
TINT2
    printf '%s' "$rc" >"$E2E_DIR/tint2rc"
    tint2 -c "$E2E_DIR/tint2rc" >"$E2E_DIR/tint2.log" 2>&1 &
    E2E_TRAY_PID=$!
    E2E_PIDS+=("$E2E_TRAY_PID")
    wait_until 30 "tint2 to start its tray" has_text "$E2E_DIR/tint2.log" "systray started"
    wait_until 30 "the tray panel window" find_tray_panel
}

stop_tray() {
    stop_child "$E2E_TRAY_PID"
    E2E_TRAY_PID=""
}

# The panel is looked up once: a search through every window fails when one of
# them goes away during it, as the program's click animations do.
# find_tray_panel [class]: the first window of that class (tint2 unless given).
E2E_TRAY_PANEL=""
find_tray_panel() {
    local ids
    ids=$(xdotool search --class "^${1:-tint2}\$" 2>/dev/null) || return 1
    E2E_TRAY_PANEL=${ids%%$'\n'*}
    [[ -n $E2E_TRAY_PANEL ]]
}

# holds_the_keyboard <id>: whether the window holds the keyboard (the X input
# focus) and the window manager, where one keeps an active window, names it so.
holds_the_keyboard() {
    xq focus && [[ $XQ == "$1" ]] || return 1
    xq active && [[ $XQ == - || $XQ == "$1" ]]
}

# start_key_counter: another program's ordinary window, as the slides a
# presenter shows, that counts the keys it hears (key_counter.cpp). Sets
# KEY_COUNTER to its id and waits until it holds the keyboard.
E2E_KEYS_LOG="$E2E_DIR/keys.log"
KEY_COUNTER=""
start_key_counter() {
    [[ -x $E2E_KEY_COUNTER ]] || fail "helper e2e_key_counter is missing"
    "$E2E_KEY_COUNTER" Slides >"$E2E_KEYS_LOG" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 10 "the key counter's window to map" key_counter_ready
    # Without a window manager nothing hands it the keyboard: the user does.
    xq wm
    [[ $XQ == 1 ]] || xdotool windowfocus "$KEY_COUNTER"
    wait_until 10 "the key counter to hold the keyboard" key_counter_active
}
key_counter_ready() {
    local line
    file_lines "$E2E_KEYS_LOG"
    for line in "${FILE_LINES[@]}"; do
        [[ $line == "ready "* ]] && KEY_COUNTER=${line#ready } && return 0
    done
    return 1
}
# Whether the key counter holds the keyboard (holds_the_keyboard).
key_counter_active() { holds_the_keyboard "$KEY_COUNTER"; }

# The keys the counter has heard, as keysyms in hex, in KEYS_HEARD.
keys_heard() {
    local line
    KEYS_HEARD=()
    file_lines "$E2E_KEYS_LOG"
    for line in "${FILE_LINES[@]}"; do
        [[ $line == "key "* ]] && KEYS_HEARD+=("${line#key }")
    done
    return 0
}
# key_reaches_counter <key> <keysym in hex>: presses the key (xdotool's name)
# and waits for the counter to hear it as its next key.
key_reaches_counter() {
    local before
    keys_heard
    before=${#KEYS_HEARD[@]}
    xdotool key "$1"
    wait_until 5 "the key $1 to reach the other program" counter_heard $((before + 1)) "$2"
}
# counter_heard <n> <keysym>: whether the counter has heard n keys, the last one <keysym>.
counter_heard() {
    keys_heard
    ((${#KEYS_HEARD[@]} == $1)) && [[ ${KEYS_HEARD[$1 - 1]} == "$2" ]]
}

# The counter's clicks so far, in COUNT.
counter_clicks() { count_lines "$E2E_KEYS_LOG" "click *"; }
# counter_clicked <n>: whether the counter has heard n clicks.
counter_clicked() { counter_clicks && ((COUNT == $1)); }
# click_reaches_counter <x> <y>: clicks there and waits for the counter to hear it.
click_reaches_counter() {
    local before
    counter_clicks
    before=$COUNT
    xdotool mousemove "$1" "$2" click 1
    wait_until 5 "a click at ($1, $2) to reach the other program" counter_clicked $((before + 1))
}

# i3 in place of openbox, the compositor and tint2, as a tiling desktop has it:
# i3bar along the bottom holds the tray, on the output marked primary (Xvfb
# marks none). i3 frames the bar's window but lists it among no clients, and
# sets no work area. Alt+Shift+Q closes the focused window, and the focus
# follows the mouse (both as i3's own configuration has them). Sets
# E2E_TRAY_PANEL to the bar's window, which i3bar makes anew whenever the bar
# comes back (find_tray_panel i3bar).
start_i3_desktop() {
    require_tools i3 i3bar i3-msg xrandr
    start_x_server
    randr_change output_is_primary screen -- --output screen --primary
    cat >"$E2E_DIR/i3.conf" <<'I3'
# i3 config file (v4)
font pango:DejaVu Sans 8
# Closes the focused window, as i3's own configuration binds it (with Super).
bindsym Mod1+Shift+q kill
focus_follows_mouse yes
bar {
    position bottom
    tray_output primary
}
I3
    i3 -c "$E2E_DIR/i3.conf" >"$E2E_DIR/i3.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 30 "i3 to manage the screen" window_manager_checked_in
    wait_until 30 "i3bar's window" find_tray_panel i3bar
}

# RandR monitors laid over the X screen before the desktop starts, each given
# as the arguments of `xrandr --setmonitor`, e.g.
#   E2E_MONITORS=("LEFT 960/254x1080/286+0+0 screen" "RIGHT 960/254x1080/286+960+0 none")
E2E_MONITORS=()
set_monitors() {
    local monitor
    local -a words
    require_tools xrandr
    for monitor in "${E2E_MONITORS[@]}"; do
        read -ra words <<<"$monitor"
        randr_change monitor_listed "${words[@]}" -- --setmonitor "${words[@]}"
    done
}

# randr_change <check...> -- <xrandr arguments...>: makes a RandR change and
# goes on once the check (a command) finds it made. On a new Xvfb a change
# given right after the server starts now and then does not take effect; it is
# given again, a few times, before the test fails naming it.
randr_change() {
    local -a check=()
    local try deadline
    while [[ $1 != -- ]]; do
        check+=("$1")
        shift
    done
    shift
    for ((try = 1; try <= 3; try++)); do
        xrandr "$@" || fail "xrandr $* failed"
        deadline=$((SECONDS + ${E2E_WAIT_SCALE:-3}))
        until "${check[@]}"; do
            ((SECONDS < deadline)) || continue 2
            nap 0.1
        done
        return 0
    done
    fail "xrandr $* did not take effect in 3 tries (${check[*]}):"$'\n'"$(xrandr --current 2>&1; xrandr --listmonitors 2>&1)"
}
# What xrandr prints with <arguments...>, a line each, in XRANDR_LINES.
xrandr_lines() { mapfile -t XRANDR_LINES < <(xrandr "$@" 2>/dev/null); }
# output_is_primary <output>
output_is_primary() {
    local line
    xrandr_lines --current
    for line in "${XRANDR_LINES[@]}"; do [[ $line == "$1 connected primary "* ]] && return 0; done
    return 1
}
# monitor_listed <name> <geometry> ...: whether that monitor is listed (a name
# given with a leading * must be listed primary); further words are not looked at.
monitor_listed() {
    local line listed geometry
    xrandr_lines --listmonitors
    for line in "${XRANDR_LINES[@]}"; do
        read -r _ listed geometry _ <<<"$line"
        [[ ${listed#[*+]} == "${1#\*}" && $geometry == "$2" ]] || continue
        [[ $1 != \** || $listed == \** ]] && return 0
    done
    return 1
}

# Xvfb's screen can shrink below the size it starts with and grow back to it,
# through modes added to its one output, "screen".
# add_screen_mode <width> <height>: a mode of that size for set_screen_mode.
add_screen_mode() {
    local mode=$1x$2
    randr_change screen_has_mode "$mode" any -- --newmode "$mode" 0 "$1" 0 0 0 "$2" 0 0 0
    randr_change screen_has_mode "$mode" -- --addmode screen "$mode"
}
set_screen_mode() { randr_change screen_size_is "$1" "$2" -- --output screen --mode "$1x$2"; }
# screen_has_mode <mode> [any]: whether the output offers the mode (with any:
# whether the server knows it, also as a mode of no output).
screen_has_mode() {
    local line name rest
    xrandr_lines --current
    for line in "${XRANDR_LINES[@]}"; do
        read -r name rest <<<"$line"
        [[ $name == "$1" && ($rest != "("* || ${2-} == any) ]] && return 0
    done
    return 1
}
# screen_size_is <width> <height>
screen_size_is() {
    xrandr_lines --current
    [[ ${XRANDR_LINES[0]-} == *", current $1 x $2,"* ]]
}

# The whole desktop; the words notray and nocompositor leave the tray host or
# the compositor out (start_desktop nocompositor notray).
start_desktop() {
    local word tray=1 compositor=1
    for word in "$@"; do
        case $word in
        notray) tray=0 ;;
        nocompositor) compositor=0 ;;
        *) fail "start_desktop: unknown word '$word'" ;;
        esac
    done
    start_x_server
    ((${#E2E_MONITORS[@]} == 0)) || set_monitors
    if [[ $E2E_WINDOW_MANAGER == xfwm4 ]]; then
        # Its own compositor stands in for xcompmgr.
        E2E_XFWM4_COMPOSITOR=on
        ((compositor)) || E2E_XFWM4_COMPOSITOR=off
        start_window_manager
        ((compositor == 0)) || wait_until 30 "xfwm4's compositor to start" compositing
    elif [[ $E2E_WINDOW_MANAGER == @(mutter|muffin|kwin_x11) ]]; then
        # They always composite themselves.
        start_window_manager
        wait_until 30 "$E2E_WINDOW_MANAGER's compositor to start" compositing
    else
        start_window_manager
        ((compositor == 0)) || start_compositor
    fi
    ((tray == 0)) || start_tray
}

# start_backdrop <x> <y> <side> [<x> <y> <side> ...]: a green desktop with a
# red square of each side centred on each point (the pointer's hot spot is
# the pixel right of and below the point it is moved to).
start_backdrop() {
    local -a squares=()
    [[ -x $E2E_BACKDROP ]] || fail "helper '$E2E_BACKDROP' is missing"
    while (($# >= 3)); do
        squares+=($(($1 - $3 / 2)) $(($2 - $3 / 2)) "$3")
        shift 3
    done
    "$E2E_BACKDROP" 00c800 dc0000 "${squares[@]}" >"$E2E_DIR/backdrop.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 10 "the desktop picture to be painted" has_text "$E2E_DIR/backdrop.log" ready
}

# Writes `key=value` lines into the settings file before the program starts.
preset_settings() {
    mkdir -p "${E2E_SETTINGS_FILE%/*}"
    { echo "[General]"; printf '%s\n' "$@"; } >"$E2E_SETTINGS_FILE"
}

start_program() {
    XDG_CONFIG_HOME="$E2E_CONFIG_HOME" "$E2E_PROGRAM" >"$E2E_OUT" 2>"$E2E_ERR" &
    PROGRAM_PID=$!
    E2E_PIDS+=("$PROGRAM_PID")
    # The hot keys are registered and the settings written during start-up.
    wait_until 30 "the program to write its settings" test -s "$E2E_SETTINGS_FILE"
}

program_running() { is_our_child "$PROGRAM_PID"; }

# wait_for_program_ready: up once its icon is in the tray; with no tray, once
# it holds its shortcuts (keys pressed while it starts up may come before it does).
wait_for_program_ready() {
    if [[ -n $E2E_TRAY_PANEL ]]; then
        wait_for_tray_icon
    else
        wait_until 10 "the program to hold its shortcuts" shortcuts_held
    fi
}
shortcuts_held() { grab_results slhxw && [[ ${GRABS[*]} == "refused refused refused refused refused" ]]; }

# Waits for the program to end and puts its exit status in EXIT_STATUS.
wait_for_exit() {
    wait_while "${1:-10}" "the program to exit" program_running
    EXIT_STATUS=0
    wait "$PROGRAM_PID" || EXIT_STATUS=$?
}

# read_setting <key>: the stored text of one option in SETTING ("" when
# absent), read by the shell itself (it is polled often).
read_setting() {
    local line
    SETTING=""
    file_lines "$E2E_SETTINGS_FILE"
    for line in "${FILE_LINES[@]}"; do
        [[ $line == "$1="* ]] && SETTING+=${SETTING:+$'\n'}${line#"$1="}
    done
    return 0
}

# setting <key>: prints the stored text of one option (for messages).
setting() { read_setting "$1" && printf '%s\n' "$SETTING"; }

setting_is() { read_setting "$1" && [[ $SETTING == "$2" ]]; }

wait_for_setting() { wait_until "${3:-10}" "$1 to be stored as $2" setting_is "$1" "$2"; }

output_has_line() { has_line "$E2E_OUT" "$1"; }

wait_for_line() { wait_until "${2:-10}" "the output line '$1'" output_has_line "$1"; }

# Puts the id of the window titled exactly <name> (mapped or not) in WINDOW_ID;
# fails when there is none.
window_id() {
    xq named "$1"
    [[ $XQ != - ]] && WINDOW_ID=$XQ
}

# windows_titled <name>: puts the number of windows titled exactly so in COUNT.
windows_titled() {
    local ids id
    ids=$(xdotool search --name "^$1\$" 2>/dev/null) || true
    COUNT=0
    for id in $ids; do COUNT=$((COUNT + 1)); done
}

# Waits for a window titled <name> and puts its id in WINDOW_ID.
wait_for_window() { wait_until "${2:-10}" "a window titled '$1'" window_id "$1"; }

# start_slides <geometry>: the presenter's slides, a window titled "slides" at
# <geometry> (as xmessage takes it); its id goes in SLIDES. focus_slides gives
# it the keyboard through the window manager and waits until it is active.
start_slides() {
    xmessage -title slides -geometry "$1" "slides" >"$E2E_DIR/xmessage.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_for_window slides
    SLIDES=$WINDOW_ID
}
slides_focused() {
    local active
    active=$(xdotool getactivewindow 2>/dev/null) && [[ $active == "$SLIDES" ]]
}
focus_slides() {
    xdotool windowactivate "$SLIDES" 2>/dev/null || true
    wait_until 5 "the slides to hold the focus" slides_focused
}

# start_pdf_slides: the presenter's slides in a real viewer: a PDF of
# ${#SLIDE_COLOURS[@]} pages, each one full colour (SLIDE_COLOURS, "r g b"),
# shown by mupdf. The pages have the screen's size and mupdf shows them at 72
# dpi, a pixel a point, so full screen a page fills the screen to its edges and
# a look at the screen tells which page shows. Sets SLIDES to mupdf's window
# and SLIDE to the page it shows (1), once the viewer holds the keyboard.
SLIDE_COLOURS=("230 120 20" "120 40 160" "240 220 40" "40 150 60" "230 80 150" "150 90 40" "200 40 40" "160 160 40")
start_pdf_slides() {
    local colour
    local -a pages=()
    require_tools mupdf /usr/bin/python3
    for colour in "${SLIDE_COLOURS[@]}"; do pages+=("${colour// /,}"); done
    /usr/bin/python3 "$E2E_HERE/slides_pdf.py" "$E2E_DIR/slides.pdf" "$SCREEN_WIDTH" "$SCREEN_HEIGHT" \
        "${pages[@]}" || fail "the slides could not be written"
    mupdf -r 72 "$E2E_DIR/slides.pdf" >"$E2E_DIR/mupdf.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 10 "mupdf's window to show" viewer_window_shows
    SLIDE=1
    # Without a window manager nothing hands it the keyboard: the user does.
    xq wm
    [[ $XQ == 1 ]] || xdotool windowfocus "$SLIDES"
    wait_until 10 "the slides to hold the keyboard" holds_the_keyboard "$SLIDES"
}
viewer_window_shows() {
    xq classed mupdf && [[ $XQ != - ]] || return 1
    SLIDES=$XQ
    window_viewable -id "$SLIDES"
}

# slide_shows <page> <x> <y> [<x> <y> ...]: whether the screen shows the
# page's colour at each point.
slide_shows() {
    local page=$1
    shift
    ((page >= 1 && page <= ${#SLIDE_COLOURS[@]})) || fail "the slides have no page $page"
    read_screen "$@"
    while (($# >= 2)); do
        # shellcheck disable=SC2086 # three numbers
        screen_near "$1" "$2" ${SLIDE_COLOURS[page - 1]} 12 || return 1
        shift 2
    done
}

# slides_full_screen: whether the slides cover the whole screen and, where a
# window manager runs, it holds them full screen (_NET_WM_STATE_FULLSCREEN).
slides_full_screen() {
    window_info -id "$SLIDES" && [[ "$WIN_X $WIN_Y $WIN_W $WIN_H" == "0 0 $SCREEN_WIDTH $SCREEN_HEIGHT" ]] || return 1
    xq wm
    [[ $XQ == 0 ]] || { xq full-screen "$SLIDES" && [[ $XQ == 1 ]]; }
}

# Whether the program has the keyboard (the X input focus), or the window
# manager takes a window of its own for the active one: it never should but
# while the text field borrows the keyboard.
program_took_the_keyboard() {
    local own holder query
    xq classed quorrivel
    [[ $XQ != - ]] || return 1
    own=$XQ
    for query in focus active; do
        xq "$query"
        holder=$XQ
        [[ $holder =~ ^[0-9]+$ ]] && ((holder > 1)) || continue # none, or the pointer's root
        xq same-client "$holder" "$own"
        [[ $XQ == 1 ]] && return 0
    done
    return 1
}
# slides_take_the_keyboard: the slides show and hold the keyboard before a key
# meant for them is pressed, as the presenter sees to. Where the window manager
# has not focused them (yet: it may do so a moment after they map or change
# size), the presenter activates them; the program having taken the keyboard
# fails the test instead.
slides_take_the_keyboard() {
    wait_until 5 "mupdf's window to show" window_viewable -id "$SLIDES"
    holds_the_keyboard "$SLIDES" && return 0
    program_took_the_keyboard && fail "the program took the keyboard from the slides"
    xq wm
    if [[ $XQ == 1 ]]; then
        xdotool windowactivate "$SLIDES" 2>/dev/null || true
    else
        xdotool windowfocus "$SLIDES"
    fi
    wait_until 5 "the slides to hold the keyboard before a key for them" holds_the_keyboard "$SLIDES"
}
# toggle_full_screen: the slides go full screen or come back from it with
# mupdf's own key, f, as a presenter presses it, the slides focused. mupdf asks
# the window manager (_NET_WM_STATE); without one nothing answers and its
# window stays as it is, so then the window is made to cover the screen, and
# raised, as a viewer does for itself where no window manager runs.
toggle_full_screen() {
    local was=0
    slides_full_screen && was=1
    slides_take_the_keyboard
    xdotool key f
    xq wm
    if [[ $XQ == 0 ]]; then
        if ((was)); then
            xdotool windowsize "$SLIDES" $((SCREEN_WIDTH * 9 / 10)) $((SCREEN_HEIGHT * 9 / 10)) windowmove "$SLIDES" 10 10
        else
            xdotool windowmove "$SLIDES" 0 0 windowsize "$SLIDES" "$SCREEN_WIDTH" "$SCREEN_HEIGHT" windowraise "$SLIDES"
        fi
    fi
    if ((was)); then
        wait_while 5 "the slides to leave full screen" slides_full_screen
    else
        wait_until 5 "the slides to go full screen" slides_full_screen
    fi
}

# Puts the id of the program's tray icon window in TRAY_ICON, once it is
# embedded in the tray (a descendant of tint2's panel); fails before.
tray_icon_id() {
    [[ -n $E2E_TRAY_PANEL ]] || return 1
    xq tray-icon "$E2E_TRAY_PANEL"
    [[ $XQ != - ]] && TRAY_ICON=$XQ
}

wait_for_tray_icon() { wait_until "${1:-30}" "the tray icon to be embedded" tray_icon_id; }

# Puts the number of the program's icons embedded in the tray in COUNT.
tray_icon_count() {
    [[ -n $E2E_TRAY_PANEL ]] || fail "no tray panel"
    xq tray-icons "$E2E_TRAY_PANEL"
    COUNT=$XQ
}

# window_info -id <id> | -name <title>: what the X server says of a window, as
# xwininfo would: WIN_X WIN_Y (its upper-left corner on the root), WIN_W WIN_H,
# its centre on the root in CENTRE_X CENTRE_Y and CENTRE ("x y"), WIN_MAP_STATE
# (IsViewable, IsUnMapped or IsUnviewable) and WIN_OVERRIDE (yes or no).
# Fails when there is no such window.
window_info() {
    local id=${2-}
    local -a fields
    if [[ $1 == -name ]]; then
        window_id "$2" || return 1
        id=$WINDOW_ID
    fi
    [[ -n $id ]] || return 1
    xq info "$id"
    [[ $XQ != - ]] || return 1
    # shellcheck disable=SC2206 # six words
    fields=($XQ)
    WIN_X=${fields[0]} WIN_Y=${fields[1]} WIN_W=${fields[2]} WIN_H=${fields[3]}
    WIN_MAP_STATE=${fields[4]} WIN_OVERRIDE=${fields[5]}
    CENTRE_X=$(((2 * WIN_X + WIN_W) / 2)) CENTRE_Y=$(((2 * WIN_Y + WIN_H) / 2))
    CENTRE="$CENTRE_X $CENTRE_Y"
}

# window_viewable -id <id> | -name <title>: whether the window is mapped and shows.
window_viewable() { window_info "$@" && [[ $WIN_MAP_STATE == IsViewable ]]; }

# Puts the centre of window <id> in root coordinates in CENTRE ("x y") and CENTRE_X, CENTRE_Y.
window_centre() { window_info -id "$1"; }

# Clicks on the tray icon keep a gap longer than the double-click interval
# (400 ms by default), so that each one is a click of its own.
E2E_LAST_TRAY_CLICK_MS=0
# Puts the time in milliseconds in NOW_MS.
now_ms() {
    local us=${EPOCHREALTIME//[^0-9]/}
    NOW_MS=$((10#$us / 1000))
}
# Puts the centre of the tray icon in CENTRE_X, CENTRE_Y; fails the test when there is none.
tray_icon_centre() {
    if ! tray_icon_id || ! window_centre "$TRAY_ICON"; then fail "no tray icon"; fi
}
click_tray_icon() {
    local button=$1 gap pause
    tray_icon_centre
    now_ms
    gap=$((NOW_MS - E2E_LAST_TRAY_CLICK_MS))
    if ((gap < 700)); then
        printf -v pause '0.%03d' $((700 - gap))
        nap "$pause"
    fi
    xdotool mousemove "$CENTRE_X" "$CENTRE_Y" click "$button"
    now_ms
    E2E_LAST_TRAY_CLICK_MS=$NOW_MS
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

# Opens the settings window from the tray menu ("Preferences...", above "Quit").
open_preferences() {
    choose_from_tray_menu 3 Up Up Return
    wait_for_window "Quorrivel Settings"
}

# Whether one of the program's menus is on screen: a mapped window of its
# class placed directly on the root (the tray icon sits inside the panel).
menu_is_open() { xq menu-open && [[ $XQ == 1 ]]; }

# Whether a pointer at (x, y) lands on the window <id> (or the window manager's frame around it).
pointer_lands_on() {
    local id=$1 x=$2 y=$3 where under re=$'\nWINDOW=([0-9]+)'
    where=$(xdotool mousemove "$x" "$y" getmouselocation --shell 2>/dev/null) || return 1
    [[ $'\n'$where =~ $re ]] || return 1
    under=${BASH_REMATCH[1]}
    [[ $under == "$id" ]] && return 0
    xq child "$under" "$id"
    [[ $XQ == 1 ]]
}

# Waits for the overlay window and for it to take the mouse at (x, y); sets OVERLAY to its id.
wait_for_overlay_taking_mouse() {
    wait_for_window "Quorrivel Overlay"
    OVERLAY=$WINDOW_ID
    wait_until 5 "the overlay to take the mouse" pointer_lands_on "$OVERLAY" "$1" "$2"
}

# Switches annotation on with its shortcut and puts the overlay's id in
# OVERLAY, without asking where it takes the mouse (switch_annotation_on does).
annotate_and_find_overlay() {
    press_shortcut super+shift+s
    wait_for_setting isAnnotationEnabled true
    wait_for_window "Quorrivel Overlay"
    OVERLAY=$WINDOW_ID
}

# overlay_covers "<x> <y> <w> <h>": whether the overlay window lies there on the root.
overlay_covers() {
    window_info -id "$OVERLAY" && [[ "$WIN_X $WIN_Y $WIN_W $WIN_H" == "$1" ]]
}

CYAN=(50 173 230) # the default stroke colour

# Switches annotation on with its shortcut and waits until the overlay takes the mouse.
switch_annotation_on() {
    press_shortcut super+shift+s
    wait_for_setting isAnnotationEnabled true
    wait_for_overlay_taking_mouse 640 400
}

# grab_results <letters> [capslock]: what a rival client got for Super+Shift
# with each letter in turn, in GRABS (one "grabbed" or "refused" each).
grab_results() {
    local out
    out=$("$E2E_GRAB_KEY" "$1" try ${2:+"$2"}) || true
    read -r -d '' -a GRABS <<<"$out" || true
    ((${#GRABS[@]} == ${#1})) || fail "grab_key $1: unexpected output: $out"
}

# wait_for_shortcut <letter>: waits until another client, the program, holds
# Super+Shift+<letter>. Start-up grabs the shortcuts before it writes the
# settings, which start_program waits for; with settings preset, the file is
# there before the program has begun.
wait_for_shortcut() { wait_until 10 "the program to hold Super+Shift+$1" shortcut_is_held "$1"; }
shortcut_is_held() { grab_results "$1" && [[ ${GRABS[0]} == refused ]]; }

# Presses a global shortcut, e.g. press_shortcut super+shift+s.
press_shortcut() { xdotool key "$1"; }

# press_keys <keycode> ...: presses the keys in turn and releases them, as a
# keyboard would, e.g. press_keys 133 50 25 (Super, Shift and the us W key).
# Unlike xdotool, it leaves the keyboard group alone.
press_keys() {
    xq keys "$*"
    [[ $XQ == 1 ]] || fail "the keys $* could not be pressed"
}

# keyboard_group_is <n>: whether group <n> (counted from 0) is in effect.
keyboard_group_is() { xq group && [[ $XQ == "$1" ]]; }

# Keycodes that the layouts of the tests share: Super, Shift, the key of L (д
# under ru; no layout here moves it) and Caps Lock, which the tests make the
# group key (grp:caps_toggle).
readonly SUPER=133 SHIFT=50 L_KEY=46 GROUP_KEY=66

# toggle_by_keys <keycode> <setting> <value>: Super+Shift+<key> pressed as raw
# keys, then its effect on the stored setting.
toggle_by_keys() {
    press_keys $SUPER $SHIFT "$1"
    wait_for_setting "$2" "$3"
}

# keyboard_change_taken_in: waits until the program has taken in a switch of
# group or keymap that came before: a shortcut on the key of L (the spotlight)
# is handled after the events before it.
keyboard_change_taken_in() {
    toggle_by_keys $L_KEY isSpotlightEnabled true
    toggle_by_keys $L_KEY isSpotlightEnabled false
}

# switch_group <n>: locks the next group with the group key, then waits until
# group <n> is in effect and the program has taken the switch in.
switch_group() {
    press_keys $GROUP_KEY
    wait_until 5 "group $1 to be in effect" keyboard_group_is "$1"
    keyboard_change_taken_in
}

# read_screen <x> <y> [<x> <y> ...]: the colours the screen shows at those
# points, all from one moment, into SCREEN["x y"] as "r g b" (0-255). A
# screen that cannot be read fails the test.
declare -gA SCREEN=()
read_screen() {
    local i=0
    local -a colours
    xq pixels "$@"
    [[ $XQ != - ]] || fail "the screen could not be read at: $*"
    local IFS=';'
    # shellcheck disable=SC2206 # split at the semicolons
    colours=($XQ)
    IFS=$' \t\n'
    ((${#colours[@]} * 2 == $#)) || fail "e2e_xquery pixels $*: $XQ"
    SCREEN=()
    while (($# >= 2)); do
        SCREEN["$1 $2"]=${colours[i++]}
        shift 2
    done
}

# screen_near <x> <y> <r> <g> <b> [tolerance]: whether the colour read_screen
# found at (x, y) is within the tolerance (6 unless given) of the colour.
screen_near() {
    local -a rgb
    local t=${6:-6}
    [[ -n ${SCREEN["$1 $2"]-} ]] || fail "($1, $2) was not read from the screen"
    # shellcheck disable=SC2206 # three numbers
    rgb=(${SCREEN["$1 $2"]})
    ((rgb[0] >= $3 - t && rgb[0] <= $3 + t && rgb[1] >= $4 - t && rgb[1] <= $4 + t &&
        rgb[2] >= $5 - t && rgb[2] <= $5 + t))
}

# shows <x> <y> <r> <g> <b> [tolerance]: reads that point of the screen now
# and tells whether it is within the tolerance of the colour.
shows() { read_screen "$1" "$2" && screen_near "$@"; }

# text_drawn <x> <y>: some of the row from (x, y) to 120 pixels right of it
# shows the stroke colour, as a line of text typed there does.
text_drawn() {
    local -a row=()
    local i hits=0
    for ((i = 0; i < 120; i += 2)); do row+=($(($1 + i)) "$2"); done
    read_screen "${row[@]}"
    for ((i = 0; i < 120; i += 2)); do
        screen_near $(($1 + i)) "$2" "${CYAN[@]}" 40 && hits=$((hits + 1))
    done
    ((hits >= 4))
}

# drag <x1> <y1> <x2> <y2>: a pressed-button drag in small relative steps, as
# a hand makes it; one xdotool run that paces the steps itself.
drag() {
    local x1=$1 y1=$2 x2=$3 y2=$4 steps=12 i script
    script=(mousemove "$x1" "$y1" mousedown 1)
    for ((i = 1; i <= steps; i++)); do
        script+=(mousemove $((x1 + (x2 - x1) * i / steps)) $((y1 + (y2 - y1) * i / steps)) sleep 0.02)
    done
    xdotool "${script[@]}" mouseup 1
    # The overlay takes the pointer for a drag and lets it go once it has read
    # the release, a frame later or more on a busy machine; a click sent before
    # then would go to the drawing, not to where it is aimed (the tray icon).
    wait_while 5 "the pointer to be let go after the drag" pointer_grabbed
}
pointer_grabbed() { xq pointer-grabbed && [[ $XQ == 1 ]]; }

# A private session bus and an accessibility bus, so the program's controls can
# be found by role and name (a11y.py) and the program is started with Qt's
# accessibility bridge switched on. Call before start_program.
E2E_A11Y="$E2E_HERE/a11y.py"
start_accessibility_bus() {
    require_tools /usr/libexec/at-spi-bus-launcher /usr/bin/python3
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed (scripts/install-deps)"
    start_session_bus
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_DIR/at-spi.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 30 "the accessibility bus to answer" accessibility_bus_answers
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}
# Whether the accessibility bus takes clients, found as they find it: the
# launcher owns org.a11y.Bus on the session bus before the bus it launches
# listens, so the name alone says nothing; the address it gives must answer.
accessibility_bus_answers() {
    local reply address
    bus_name_owned org.a11y.Bus || return 1 # asked without activating a launcher of the bus's own
    reply=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress 2>/dev/null) || return 1
    read -r address <<<"$reply"
    [[ $address == unix:* ]] &&
        dbus-send --bus="$address" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1
}
# A private session bus, once per test: the accessibility bus's, and xfwm4's,
# whose settings service (xfconfd) the bus starts when xfwm4 asks for it.
E2E_SESSION_BUS_STARTED=0
start_session_bus() {
    ((E2E_SESSION_BUS_STARTED == 0)) || return 0
    require_tools dbus-daemon
    : >"$E2E_DIR/session-bus"
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$E2E_DIR/session-bus" \
        >"$E2E_DIR/dbus.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 30 "the session bus to start" has_text "$E2E_DIR/session-bus" unix:
    local address
    read -r address <"$E2E_DIR/session-bus"
    export DBUS_SESSION_BUS_ADDRESS=$address
    E2E_SESSION_BUS_STARTED=1
}
# bus_name_owned <name>: whether a client of the session bus holds the name;
# asked without activation, so the bus starts no service of its own.
bus_name_owned() {
    local reply
    reply=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:"$1" 2>/dev/null) && [[ $reply == *"boolean true"* ]]
}

# a11y <command> <role> <name> [value]: see a11y.py; fails the test when the control does not show.
a11y() { /usr/bin/python3 "$E2E_A11Y" "$@" || fail "a11y $*"; }

# Clicks the centre of the showing control of <role> named <name>.
click_control() {
    local centre x y
    centre=$(/usr/bin/python3 "$E2E_A11Y" centre "$1" "$2") || fail "a11y centre $1 $2"
    read -r x y <<<"$centre"
    [[ -n $x && -n $y ]] || fail "no position for '$2'"
    xdotool mousemove "$x" "$y" click 1
}
