#!/bin/sh
# Two builds of the saver side by side: `pyxle /s` of BIN_A and of BIN_B at the same time, each
# full screen on an Xvfb of its own, at the fullest settings (5 stars, 7 planets), for ROUNDS
# rounds of SECONDS (from the end of a settling second on). For each round the CPU use of each
# as a share of one core (time on the processor from /proc/PID/schedstat) and their ratio B/A;
# at the end the mean ratio. Running both at once puts them under the same load of the
# machine, which moves a figure of one saver run after another by 10% and more; running the
# same build as A and B shows what is left of that (a few per cent).
# Usage: bench/saver_ab.sh BIN_A BIN_B [SECONDS [ROUNDS [WxH]]]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: bench/saver_ab.sh BIN_A BIN_B [SECONDS [ROUNDS [WxH]]]"
case "${1:-}" in
-h | --help)
    echo "$usage"
    exit 0
    ;;
esac
[ $# -ge 2 ] || { echo "$usage" >&2; exit 1; }
a=$1 b=$2 seconds=${3:-15} rounds=${4:-5} size=${5:-1920x1080}
for bin in "$a" "$b"; do
    [ -x "$bin/pyxle" ] || { echo "saver_ab: no $bin/pyxle" >&2; exit 1; }
done
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "saver_ab: Xvfb is not installed (Debian package xvfb); skipped"
    exit 0
fi

. "$here/scripts/lib/xvfb.sh"
. "$here/scripts/lib/saver.sh"
session 130
mkdir "$work/a" "$work/b"
saver_settings "$work"
# Two Xvfbs, each tracked as a child that goes at exit.
xvfb_start "$work/a" "$size"
display_a=$DISPLAY
track "$XVFB_PID"
XVFB_PID=""
xvfb_start "$work/b" "$size"
display_b=$DISPLAY
track "$XVFB_PID"
XVFB_PID=""

echo "== saver_ab: A $a, B $b, fullest at $size, $rounds rounds of $seconds s"
ratios=""
for round in $(seq "$rounds"); do
    DISPLAY=$display_a XDG_CONFIG_HOME="$work/fullest" "$a/pyxle" /s 2>/dev/null &
    pa=$!
    DISPLAY=$display_b XDG_CONFIG_HOME="$work/fullest" "$b/pyxle" /s 2>/dev/null &
    pb=$!
    track "$pa"
    track "$pb"
    sleep 1
    a0=$(cpu_ns "$pa") b0=$(cpu_ns "$pb")
    sleep "$seconds"
    a1=$(cpu_ns "$pa") b1=$(cpu_ns "$pb")
    kill "$pa" "$pb"
    reap "$pa"
    reap "$pb"
    line=$(awk -v a=$((a1 - a0)) -v b=$((b1 - b0)) -v s="$seconds" -v r="$round" 'BEGIN {
        printf "round %d: A %5.2f%%  B %5.2f%%  B/A %.3f\n", r, a / 1e7 / s, b / 1e7 / s, b / a }')
    echo "$line"
    ratios="$ratios ${line##* }"
done
echo "$ratios" | awk '{ for (i = 1; i <= NF; i++) s += $i; printf "mean B/A %.3f over %d rounds\n", s / NF, NF }'
