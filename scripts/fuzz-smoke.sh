#!/bin/sh
# Runs every fuzz target in BIN for SECONDS on its seed corpus (fuzz/corpus/NAME).
# New inputs go to a scratch folder, so the committed corpus stays as it is.
set -eu
bin=$1
seconds=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for target in "$bin"/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    seeds=fuzz/corpus/${name#fuzz_}
    mkdir -p "$scratch/$name"
    echo "== $name ($seconds s)"
    if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$scratch/$name-" -print_final_stats=1 \
        "$scratch/$name" "$seeds" >"$scratch/$name.log" 2>&1; then
        tail -n 60 "$scratch/$name.log"
        for crash in "$scratch/$name"-*; do
            [ -f "$crash" ] && { mkdir -p build-fuzz/crashes; cp "$crash" build-fuzz/crashes/; }
        done
        status=1
    else
        grep -E '^stat::number_of_executed_units' "$scratch/$name.log" || true
    fi
done
exit $status
