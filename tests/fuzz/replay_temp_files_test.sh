#!/bin/sh
# Every fuzz replay leaves no file in TMPDIR, whether it ends after all its inputs or early,
# on an input that cannot be read.
# Usage: replay_temp_files_test.sh BIN_DIR SOURCE_DIR
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/scripts/lib/checks.sh"
bin=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
replays=0
for replay in "$bin"/replay_*; do
    name=${replay##*/replay_}
    first=$(find "$source/fuzz/corpus/$name" -type f | sort | head -n 1)
    [ -n "$first" ] || continue
    for missing in "" "$work/missing"; do
        mkdir "$work/tmp"
        # shellcheck disable=SC2086
        TMPDIR=$work/tmp "$replay" "$first" $missing >"$work/out" 2>&1
        status=$?
        [ "$status" -eq "$([ -n "$missing" ] && echo 1 || echo 0)" ] ||
            fail "$name $missing: status $status, $(cat "$work/out")"
        left=$(ls -A "$work/tmp")
        [ -z "$left" ] || fail "$name ${missing:+(then a missing file) }left in TMPDIR: $left"
        rm -rf "$work/tmp"
    done
    replays=$((replays + 1))
done
[ "$replays" -gt 0 ] || fail "no replay in $bin"
report
