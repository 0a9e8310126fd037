#!/bin/bash
# Replays fuzz/regressions/NAME and then runs every fuzz target in BIN for SECONDS on its seed
# corpus (fuzz/corpus/NAME), with its dictionary fuzz/NAME.dict where there is one.
# Usage: scripts/fuzz.sh BIN SECONDS [JOBS [OUT]]
#   JOBS  targets run side by side (1 by default)
#   OUT   a folder that keeps each target's grown corpus (OUT/NAME) and log (OUT/NAME.log);
#         a scratch folder by default, so the committed corpus stays as it is
# A finding is copied to build-fuzz/crashes/; the status is 1 when any target found one.
# With FUZZ_KEEP_GOING=1 a target goes on after a finding (libFuzzer's fork mode), so that a
# long run collects every finding; the status is still 1.
set -eu
bin=$1
seconds=$2
jobs=${3:-1}
out=${4:-}
if [ -z "$out" ]; then
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
fi
mkdir -p "$out"

# One target: its regressions, then the run. Prints a summary line; fails on a finding.
run_one() {
    target=$1
    name=$(basename "$target")
    short=${name#fuzz_}
    log=$out/$name.log
    if [ -d "fuzz/regressions/$short" ] && [ -n "$(ls "fuzz/regressions/$short")" ]; then
        if ! "$target" -runs=1 -timeout=10 -rss_limit_mb=2048 "fuzz/regressions/$short"/* \
            >"$log" 2>&1; then
            echo "== $name: a regression input fails again"
            tail -n 60 "$log"
            return 1
        fi
    fi
    dict=
    [ -f "fuzz/$short.dict" ] && dict=-dict=fuzz/$short.dict
    keep=
    [ "${FUZZ_KEEP_GOING:-0}" = 1 ] && keep="-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1"
    mkdir -p "$out/$name"
    # shellcheck disable=SC2086
    if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 $dict $keep \
        -artifact_prefix="$out/$name-" -print_final_stats=1 \
        "$out/$name" "fuzz/corpus/$short" >"$log" 2>&1; then
        echo "== $name: finding"
        tail -n 60 "$log"
        mkdir -p build-fuzz/crashes
        for crash in "$out/$name"-*; do
            [ -f "$crash" ] && cp "$crash" build-fuzz/crashes/
        done
        return 1
    fi
    found=$(ls "$out/$name"-* 2>/dev/null | wc -l)
    if [ "$found" -gt 0 ]; then
        echo "== $name: $found findings"
        mkdir -p build-fuzz/crashes
        cp "$out/$name"-* build-fuzz/crashes/
        return 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    [ -n "$runs" ] || runs=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
    # Edges the grown corpus covers, as one pass over it counts them (fork mode's own figure
    # counts otherwise).
    edges=$("$target" -runs=0 -timeout=20 -rss_limit_mb=2048 "$out/$name" "fuzz/corpus/$short" 2>&1 |
        grep -o 'INITED cov: [0-9]*' | tail -n 1 | cut -d' ' -f3)
    echo "== $name: $seconds s, $runs runs, $edges edges, corpus $(ls "$out/$name" | wc -l)"
}

status=0
if [ "$jobs" -le 1 ]; then
    for target in "$bin"/fuzz_*; do
        [ -x "$target" ] || continue
        run_one "$target" || status=1
    done
else
    running=0
    for target in "$bin"/fuzz_*; do
        [ -x "$target" ] || continue
        if [ "$running" -ge "$jobs" ]; then
            wait -n || status=1
            running=$((running - 1))
        fi
        run_one "$target" &
        running=$((running + 1))
    done
    while [ "$running" -gt 0 ]; do
        wait -n || status=1
        running=$((running - 1))
    done
fi
exit $status
