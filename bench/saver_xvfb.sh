#!/bin/sh
# The real saver, `pyxle /s` with the default settings, full screen on a 1920x1080 Xvfb screen
# for SECONDS (default 10), once with PeekMessageA's idle wait and once without it
# (PYXLE_IDLE_WAIT=0). For each run: CPU use of pyxle as a share of one core (utime + stime
# from /proc/PID/stat over the wall time), the same for Xvfb (what showing the frames costs the
# X server), and pyxle's peak resident memory (VmHWM). For the first run also the time from
# start to the first present and to the first present that shows anything but black, from the
# wall-clock stamps that the SDL backend writes with PYXLE_REPORT_FIRST_FRAME=1, against a
# stamp taken just before the program starts.
# Usage: bench/saver_xvfb.sh [BIN_DIR [SECONDS]]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build/bin}
seconds=${2:-10}

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "saver_xvfb: Xvfb is not installed (Debian package xvfb); skipped"
    exit 0
fi
[ -x "$bin/pyxle" ] || { echo "saver_xvfb: no $bin/pyxle; build first" >&2; exit 1; }

. "$here/scripts/xvfb_display.sh"
work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
xvfb_start "$work"
# Default settings: an empty registry of its own.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"
ticks=$(getconf CLK_TCK)

cpu_ticks() { # utime + stime of a process, in clock ticks
    # The command name (field 2) may hold blanks: count from the ')' that ends it.
    sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

now() { date +%s.%N; }

# run LABEL [VAR=VALUE...]: one run of SECONDS, its figures on one line.
run() {
    label=$1
    shift
    xvfb_before=$(cpu_ticks "$XVFB_PID")
    start=$(now)
    env "$@" PYXLE_REPORT_FIRST_FRAME=1 "$bin/pyxle" /s 2>"$work/stderr" &
    pid=$!
    sleep "$seconds"
    end=$(now)
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "saver_xvfb: pyxle ended early:" >&2
        cat "$work/stderr" >&2
        exit 1
    fi
    used=$(cpu_ticks "$pid")
    xvfb_used=$(($(cpu_ticks "$XVFB_PID") - xvfb_before))
    peak_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    pid=""
    first=$(awk '/^pyxle: first present at/ { print $NF }' "$work/stderr")
    picture=$(awk '/^pyxle: first picture at/ { print $NF }' "$work/stderr")
    awk -v label="$label" -v start="$start" -v end="$end" -v used="$used" -v xused="$xvfb_used" \
        -v ticks="$ticks" -v peak="$peak_kib" -v first="$first" -v picture="$picture" \
        -v status="$status" 'BEGIN {
        wall = end - start
        printf "%-14s CPU %5.1f%% of a core (Xvfb %5.1f%%), peak RSS %5.1f MiB", label,
               100 * used / ticks / wall, 100 * xused / ticks / wall, peak / 1024
        if (first != "") printf ", first present %.0f ms", 1000 * (first - start)
        if (picture != "") printf ", first picture %.0f ms", 1000 * (picture - start)
        if (status != 0) printf ", exit status %d after SIGTERM", status
        printf "\n"
    }'
}

echo "== saver_xvfb: pyxle /s, default settings, 1920x1080x24 Xvfb, $seconds s a run"
run "idle wait on"
run "idle wait off" PYXLE_IDLE_WAIT=0
echo "targets: at most 5% of a core with the idle wait on; peak RSS under 64 MiB"
