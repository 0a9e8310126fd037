#!/bin/sh
# Runs every benchmark program; each prints its own figures (medians of five runs) and its
# speed relative to its peer. Then the real saver under Xvfb: CPU, memory and start-up.
set -eu
for b in build/bin/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.2 --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true "$@"
done
bench/saver_xvfb.sh build/bin
