#!/bin/sh
# The Windows saver under Wine beside the Linux saver, full screen on the same 1920x1080 Xvfb
# for SECONDS a run (default 10), with the default settings and with the fullest (5 stars,
# 7 planets): `pyxle /s`, then `Pyxle.scr /s` of the 64-bit build under wine64 and of the
# 32-bit build under wine32 where they are there. For each run, from the end of its first
# second on, as a share of one core (time on the processor from /proc/PID/schedstat over the
# wall time): the saver's own process; for the Windows saver also Wine's other processes of
# the prefix (wineserver, explorer.exe and the services it starts), and the two together;
# Xvfb's (what showing the frames costs the X server); the saver's peak resident memory.
# Usage: bench/saver_wine.sh [BIN_DIR [WINDOWS_DIR [SECONDS]]]
#   BIN_DIR: the Linux build's programs (build/bin); WINDOWS_DIR: where `make windows` builds,
#   holding windows-x86_64/bin/ and windows-i686/bin/ (build)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build/bin}
windows=${2:-$here/build}
seconds=${3:-10}
settle=1 # the first second (start-up) is left out

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "saver_wine: $tool is not installed (scripts/deps.sh test); skipped"
        exit 0
    fi
done
[ -x "$bin/pyxle" ] || { echo "saver_wine: no $bin/pyxle; build first" >&2; exit 1; }
[ "$seconds" -gt "$settle" ] 2>/dev/null ||
    { echo "saver_wine: SECONDS must be over $settle" >&2; exit 1; }

. "$here/scripts/lib/wine.sh"
. "$here/scripts/lib/saver.sh"
session 130
saver_settings "$work"
xvfb_start "$work"

# The Windows builds that can run: "BITS:BIN_DIR" each.
if wine_builds "$windows" Pyxle.scr; then
    set +e
    wine_prefix
    set -e
    wineserver -p # one wineserver for all the runs
fi

# wine_others FILE SAVER_PID: "PID NS" of each process of the prefix but the saver (its time on
# the processor so far) into FILE.
wine_others() {
    for _p in $(wine_pids); do
        [ "$_p" = "$2" ] && continue
        _ns=$(cpu_ns "$_p" 2>/dev/null) # nothing when it has ended meanwhile
        if [ -n "$_ns" ]; then echo "$_p $_ns"; fi
    done >"$1"
}

# wine_others_since FILE SAVER_PID: the processor time that the prefix's processes but the
# saver have used since wine_others FILE (a process started since counts whole; one ended since
# is lost).
wine_others_since() {
    wine_others "$1.end" "$2"
    awk 'FILENAME == ARGV[1] { before[$1] = $2; next }
        { sum += $2 - before[$1] } END { printf "%.0f\n", sum }' "$1" "$1.end"
}

# run LABEL SETTINGS linux|BITS [PYXLE.SCR]: one run of SECONDS, its figures on one line.
run() {
    label=$1 settings=$2 kind=$3
    xdotool mousemove 960 540
    if [ "$kind" = linux ]; then
        XDG_CONFIG_HOME="$work/$settings" "$bin/pyxle" /s 2>"$work/stderr" &
    else
        wine_reg_delete "$saver_key"
        if [ "$settings" = fullest ]; then
            wine_reg_dword "$saver_key" "sprite 1 count" 5
            wine_reg_dword "$saver_key" "sprite 2 count" 7
        fi
        "$(wine_loader "$kind")" "$4" /s 2>"$work/stderr" &
    fi
    pid=$!
    track "$pid"
    sleep "$settle"
    settled=$(date +%s.%N)
    used_start=$(cpu_ns "$pid")
    xvfb_start_ns=$(cpu_ns "$XVFB_PID")
    [ "$kind" = linux ] || wine_others "$work/others" "$pid"
    sleep $((seconds - settle))
    end=$(date +%s.%N)
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "saver_wine: $label ended early:" >&2
        cat "$work/stderr" >&2
        exit 1
    fi
    used=$(($(cpu_ns "$pid") - used_start))
    xvfb_used=$(($(cpu_ns "$XVFB_PID") - xvfb_start_ns))
    others=0
    [ "$kind" = linux ] || others=$(wine_others_since "$work/others" "$pid")
    peak_kib=$(proc_status "$pid" VmHWM)
    # A mouse move ends it, as it ends a saver for a user.
    xdotool mousemove_relative 20 0
    if ! finished "$pid" 10; then
        kill "$pid" 2>/dev/null
        reap "$pid"
    fi
    awk -v label="$label" -v wall="$(echo "$end - $settled" | bc)" -v used="$used" \
        -v others="$others" -v xused="$xvfb_used" -v peak="$peak_kib" -v wine="$kind" 'BEGIN {
        share = 100 / 1e9 / wall
        printf "%-20s saver %5.2f%% of a core", label, used * share
        if (wine != "linux")
            printf ", other Wine processes %5.2f%%, together %5.2f%%", others * share,
                   (used + others) * share
        printf ", Xvfb %5.2f%%, peak RSS %5.1f MiB\n", xused * share, peak / 1024
    }'
}

echo "== saver_wine: the Linux and the Windows saver full screen on one 1920x1080 Xvfb," \
    "$seconds s a run, CPU from ${settle} s on"
for settings in default fullest; do
    run "Linux $settings" "$settings" linux
    for build in $builds; do
        run "Wine ${build%%:*}-bit $settings" "$settings" "${build%%:*}" "${build#*:}/Pyxle.scr"
    done
done
