#!/usr/bin/env bash
# A private desktop for the window-level tests: an X server (Xvfb) on a free
# display with the openbox window manager, so that windows get frames,
# placement, activation and keyboard focus as on a user's desktop.
#
#   desktop.sh start STATE [WIDTHxHEIGHT]   starts it; STATE/display holds the display
#   desktop.sh stop STATE                   stops what start started
#
# The test suite starts and stops it as CTest fixtures. Should the stop never
# come (the test run killed), a watchdog ends the desktop once the process
# that started it is gone. Nothing is left running.
set -euo pipefail

command=${1:?usage: desktop.sh start|stop STATE [WIDTHxHEIGHT]}
state=${2:?usage: desktop.sh start|stop STATE [WIDTHxHEIGHT]}
size=${3:-1280x1024}

# Whether the process runs (an ended one waiting to be reaped does not).
alive() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [ "${stat%% *}" != Z ]
}

# Ends the processes whose ids the state folder records, if they still run.
stop() {
    for name in watchdog openbox xvfb; do
        local file="$state/$name.pid"
        [ -f "$file" ] || continue
        local pid
        pid=$(cat "$file")
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 50); do alive "$pid" || break; sleep 0.1; done
        ! alive "$pid" || kill -9 "$pid" 2>/dev/null || true
        rm -f "$file"
    done
    rm -f "$state/display" "$state/ready"
}

# Waits up to 10 s for a file to pass a test (-s: has content, -f: exists)
# while the process of the named pid file lives: await_file TEST FILE PIDNAME
# PROGRAM REASON.
await_file() {
    local test=$1 file=$2 pidfile="$state/$3.pid" program=$4 reason=$5
    for _ in $(seq 100); do
        [ "$test" "$file" ] && return 0
        alive "$(cat "$pidfile")" || fail "$program did not start"
        sleep 0.1
    done
    fail "$program $reason"
}

fail() {
    echo "desktop.sh: $*" >&2
    for log in "$state"/*.log; do [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }; done
    stop
    exit 1
}

case "$command" in
start)
    for program in Xvfb openbox; do
        command -v "$program" >/dev/null || fail "$program is missing: run scripts/install-test-packages.sh"
    done
    mkdir -p "$state"
    stop # whatever an interrupted run left
    # Xvfb chooses a free display and writes its number once it accepts clients.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -dpi 96 -nolisten tcp \
        3>"$state/display" </dev/null >"$state/xvfb.log" 2>&1 &
    echo $! >"$state/xvfb.pid"
    await_file -s "$state/display" xvfb Xvfb "did not report a display"
    display=":$(tr -d '\n' <"$state/display")"
    # openbox runs its startup command once it manages the screen.
    DISPLAY=$display openbox --sm-disable --startup "touch '$state/ready'" \
        </dev/null >"$state/openbox.log" 2>&1 &
    echo $! >"$state/openbox.pid"
    await_file -f "$state/ready" openbox openbox "did not take the screen"
    # The watchdog outlives this script; it ends the desktop when the process
    # that started it (the test run) is gone.
    starter=$PPID
    (
        trap 'kill "$nap" 2>/dev/null; exit 0' TERM
        while alive "$starter" && [ -f "$state/xvfb.pid" ]; do
            sleep 1 &
            nap=$!
            wait "$nap"
        done
        "$0" stop "$state"
    ) </dev/null >/dev/null 2>&1 &
    echo $! >"$state/watchdog.pid"
    echo "desktop $display (${size}) with openbox"
    ;;
stop)
    # The watchdog is not stopped by itself: it is the one calling stop.
    if [ -f "$state/watchdog.pid" ] && [ "$(cat "$state/watchdog.pid")" = "$PPID" ]; then
        rm -f "$state/watchdog.pid"
    fi
    stop
    ;;
*)
    echo "usage: desktop.sh start|stop STATE [WIDTHxHEIGHT]" >&2
    exit 2
    ;;
esac
