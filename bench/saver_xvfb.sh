#!/bin/sh
# The real saver, `pyxle /s`, full screen under Xvfb for SECONDS a run (default 10): with the
# default settings and with the fullest (5 stars, 7 planets), on a 1920x1080 and a 3840x2160
# screen, and once with the default settings without PeekMessageA's idle wait
# (PYXLE_IDLE_WAIT=0); on the 1920x1080 screen also the preview, `pyxle /p ID`, inside a
# 480x270 xlogo window with both settings (where xlogo is installed), and the configuration
# dialog, `pyxle /c`, with its live preview at the fullest. For each run: CPU use of pyxle as a share of one core from the end of
# its first second on (time on the processor from /proc/PID/schedstat over the wall time; the
# share over the whole run, start-up included, and the start-up's own processor time beside
# it), the same for Xvfb (what showing the frames costs the X server), voluntary context
# switches a second, pyxle's peak resident memory (VmHWM), and the frame loop's pacing as
# PYXLE_REPORT_FRAMES=1 reports it (frames, mean and longest period). For each run also
# the time from start to the first present and to the first present that shows anything but
# black, from the wall-clock stamps that PYXLE_REPORT_FIRST_FRAME=1 writes, against a stamp
# taken just before the program starts. Each figure is then set against its target.
# Usage: bench/saver_xvfb.sh [BIN_DIR [SECONDS]]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build/bin}
seconds=${2:-10}
settle=1 # the first second (start-up) is measured apart

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "saver_xvfb: Xvfb is not installed (Debian package xvfb); skipped"
    exit 0
fi
[ -x "$bin/pyxle" ] || { echo "saver_xvfb: no $bin/pyxle; build first" >&2; exit 1; }
[ "$seconds" -gt "$settle" ] 2>/dev/null || { echo "saver_xvfb: SECONDS must be over $settle" >&2; exit 1; }

. "$here/scripts/lib/screen.sh"
. "$here/scripts/lib/saver.sh"
session 130
saver_settings "$work"

now() { date +%s.%N; }

over=0
# run LABEL SETTINGS CPU_TARGET [VAR=VALUE...]: one run of SECONDS, its figures on one line
# (CPU_TARGET "-" for none).
run() {
    label=$1 settings=$2 target=$3
    shift 3
    start=$(now)
    # shellcheck disable=SC2086 # the mode's arguments are words
    env XDG_CONFIG_HOME="$work/$settings" "$@" PYXLE_REPORT_FIRST_FRAME=1 PYXLE_REPORT_FRAMES=1 \
        "$bin/pyxle" $mode 2>"$work/stderr" &
    pid=$!
    track "$pid"
    sleep "$settle"
    settled=$(now)
    used_start=$(cpu_ns "$pid")
    xvfb_before=$(cpu_ns "$XVFB_PID")
    switches_before=$(proc_status "$pid" voluntary_ctxt_switches)
    sleep $((seconds - settle))
    end=$(now)
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "saver_xvfb: pyxle ended early:" >&2
        cat "$work/stderr" >&2
        exit 1
    fi
    used=$(cpu_ns "$pid")
    xvfb_used=$(($(cpu_ns "$XVFB_PID") - xvfb_before))
    switched=$(($(proc_status "$pid" voluntary_ctxt_switches) - switches_before))
    peak_kib=$(proc_status "$pid" VmHWM)
    kill -TERM "$pid"
    reap "$pid"
    first=$(awk '/^pyxle: first present at/ { print $NF }' "$work/stderr")
    picture=$(awk '/^pyxle: first picture at/ { print $NF }' "$work/stderr")
    frames=$(frame_report "$work/stderr")
    if ! awk -v label="$label" -v start="$start" -v settled="$settled" -v end="$end" \
        -v used="$used" -v used_start="$used_start" -v xused="$xvfb_used" -v switched="$switched" \
        -v peak="$peak_kib" -v first="$first" -v picture="$picture" -v status="$status" \
        -v frames="$frames" -v target="$target" 'BEGIN {
        steady = 100 * (used - used_start) / 1e9 / (end - settled)
        printf "%-22s CPU %5.2f%% of a core (whole run %5.2f%%, start-up %.0f ms), Xvfb %5.2f%%, %4.0f switches/s, peak RSS %5.1f MiB",
               label, steady, 100 * used / 1e9 / (end - start), used_start / 1e6,
               100 * xused / 1e9 / (end - settled), switched / (end - settled), peak / 1024
        split(frames, f, " ")
        if (frames != "") printf ", %d frames, mean period %.1f ms, longest %d ms", f[1], f[2], f[3]
        if (first != "") printf ", first present %.0f ms", 1000 * (first - start)
        if (picture != "") printf ", first picture %.0f ms", 1000 * (picture - start)
        if (status != 0) printf ", exit status %d after SIGTERM", status
        bad = ""
        if (target != "-" && steady > target) bad = bad " CPU"
        if (target != "-" && (frames == "" || f[2] < 60 || f[2] > 62 || f[3] > 66)) bad = bad " pacing"
        if (peak / 1024 >= 64) bad = bad " memory"
        if (target != "-" || bad != "") printf (bad == "" ? "  [within targets]" : "  [OVER:%s]"), bad
        printf "\n"
        exit bad != ""
    }'; then over=$((over + 1)); fi
}

echo "== saver_xvfb: pyxle under Xvfb (24-bit), $seconds s a run, CPU from ${settle} s on"
for size in 1920x1080 3840x2160; do
    xvfb_start "$work" "$size"
    mode=/s
    run "$size default" default 1
    run "$size fullest" fullest 1
    if [ "$size" = 1920x1080 ]; then
        run "$size no idle wait" default - PYXLE_IDLE_WAIT=0
        # The preview inside another program's window, as a saver daemon's settings show it.
        if command -v xlogo >/dev/null 2>&1 && command -v xwininfo >/dev/null 2>&1; then
            start logo xlogo -geometry 480x270+200+150
            if host=$(window_id xlogo 2); then
                mode="/p $(printf '%d' "$host")"
                run "preview default" default 1
                run "preview fullest" fullest 1
            else
                echo "preview: no xlogo window came; skipped"
            fi
            kill "$logo" 2>/dev/null
            reap "$logo"
        else
            echo "preview: xlogo or xwininfo is not installed (Debian packages x11-apps, x11-utils); skipped"
        fi
        # The configuration dialog with its live preview.
        mode=/c
        run "dialog fullest" fullest 1
    fi
    xvfb_stop
done
echo "targets: at most 1% of a core (aim 0.5%) with the idle wait on; mean frame period 60-62 ms,"
echo "         none over 66 ms; peak RSS under 64 MiB. $over run(s) outside them."
