#!/bin/sh
# Runs every benchmark program; each prints its own figures and ratios against its peer.
set -eu
for b in build/bin/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.2 "$@"
done
