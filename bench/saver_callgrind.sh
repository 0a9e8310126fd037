#!/bin/sh
# Where the saver's processor time goes, counted in instructions (so the figures do not depend
# on the machine's load): the real saver, `pyxle /s`, full screen under Xvfb and callgrind. The
# counters start once start-up is over (after SETTLE seconds) and are read when SECONDS have
# passed; the instructions per frame are the total over the frames begun (calls of
# mDirector::Tick) in between, and the functions that cost most are listed with their share.
# Usage: bench/saver_callgrind.sh [BIN_DIR [SECONDS [WxH [SETTINGS]]]]
#   SETTINGS: default (an empty registry) or fullest (5 stars, 7 planets)
#   CALLGRIND_OUT=FILE keeps the counts for callgrind_annotate.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build/bin}
seconds=${2:-20}
size=${3:-1920x1080}
settings=${4:-default}
settle=8 # start-up under callgrind is slow

for tool in Xvfb valgrind callgrind_control; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "saver_callgrind: $tool is not installed (Debian packages xvfb, valgrind); skipped"
        exit 0
    }
done
[ -x "$bin/pyxle" ] || { echo "saver_callgrind: no $bin/pyxle; build first" >&2; exit 1; }
[ "$seconds" -gt "$settle" ] 2>/dev/null || { echo "saver_callgrind: SECONDS must be over $settle" >&2; exit 1; }
case $settings in default | fullest) ;; *) echo "saver_callgrind: SETTINGS is default or fullest" >&2; exit 1 ;; esac

. "$here/scripts/lib/xvfb.sh"
. "$here/scripts/lib/saver.sh"
session 130
saver_settings "$work"

xvfb_start "$work" "$size"
env XDG_CONFIG_HOME="$work/$settings" valgrind --tool=callgrind --callgrind-out-file="$work/out.%p" --dump-instr=no \
    "$bin/pyxle" /s 2>"$work/stderr" &
pid=$!
track "$pid"
sleep "$settle"
callgrind_control -z "$pid" >/dev/null 2>&1
sleep $((seconds - settle))
callgrind_control -d "$pid" >/dev/null 2>&1
kill -TERM "$pid"
reap "$pid"

# The dump taken by -d ends in .1; the one at exit (after it) is left aside.
out=$(ls "$work"/out.*.1 2>/dev/null | head -n 1)
[ -n "$out" ] || { echo "saver_callgrind: no dump:" >&2; cat "$work/stderr" >&2; exit 1; }
# Each function's own instructions (a cost line right after calls= is the call's, not its
# own) and the calls of mDirector::Tick, a frame each. Callgrind names a function (and an
# object) in full once, then by its number alone.
echo "== saver_callgrind: pyxle /s, $settings settings, ${size} Xvfb, $((seconds - settle)) s counted"
awk '
    function named(line, kind,    id, name) {
        id = line; sub(/^[a-z]+=\(/, "", id); sub(/\).*/, "", id)
        name = line; sub(/^[a-z]+=\([0-9]+\) ?/, "", name)
        if (name != "") names[kind, id] = name
        return names[kind, id]
    }
    /^fn=/ { fn = named($0, "fn"); next }
    /^cfn=/ { callee = named($0, "fn"); next }
    /^calls=/ { split(substr($0, 7), c, " "); if (callee == "mDirector::Tick()") frames += c[1]; call = 1; next }
    /^[0-9+*-]/ { if (call) call = 0; else { own[fn] += $2; total += $2 }; next }
    END {
        printf "%d frames, %.0f instructions, %.0f a frame\n", frames, total, (frames > 0 ? total / frames : 0)
        for (f in own) printf "%14.0f %5.1f%% %10.0f a frame  %s\n", own[f], 100 * own[f] / total, (frames > 0 ? own[f] / frames : 0), substr(f, 1, 110)
    }' "$out" | { read -r head; echo "$head"; sort -rn | head -n 20; }
[ -z "${CALLGRIND_OUT:-}" ] || cp "$out" "$CALLGRIND_OUT"
