#!/bin/sh
# pyxle-art's command line: --help is the usage on standard output with status 0, whatever
# stands around it; a mistake is told on standard error with status 1 and writes nothing.
# Usage: art_cli_test.sh PYXLE_ART
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/scripts/lib/checks.sh"
art=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
for args in "--help" "-h" "$work --help"; do
    # shellcheck disable=SC2086
    "$art" $args >out 2>err
    status=$?
    [ "$status" -eq 0 ] && grep -q '^usage: pyxle-art FOLDER' out && [ ! -s err ] ||
        fail "$args: status $status, out '$(cat out)', err '$(cat err)'"
done
[ -z "$(find "$work" -name '*.flc')" ] || fail "--help wrote animations"
for args in "" "a b" "--bogus $work"; do
    # shellcheck disable=SC2086
    "$art" $args >out 2>err
    status=$?
    [ "$status" -eq 1 ] && grep -q '^pyxle-art: ' err && grep -q '^usage: pyxle-art' err ||
        fail "'$args': status $status, err '$(cat err)'"
done
"$art" "$work/missing" >out 2>err
[ $? -eq 1 ] && grep -q "^pyxle-art: $work/missing/116.flc: cannot be written" err ||
    fail "a missing folder: $(cat err)"
"$art" "$work" >out 2>err || fail "drawing into a folder: $(cat err)"
[ -s "$work/116.flc" ] && [ -s "$work/124.flc" ] || fail "no animations written"
report
