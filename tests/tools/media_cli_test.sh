#!/bin/sh
# pyxle-media's command line as a user meets it: options before or after the operands, --help
# on standard output with status 0, every mistake told on standard error as
# "pyxle-media: ..." with status 1, an engine's report once and with the whole file name, and
# what becomes of the output when a file is damaged half way.
# Usage: media_cli_test.sh PYXLE_MEDIA SOURCE_DIR
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/scripts/lib/checks.sh"
media=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

flc=$src/saver/116.flc
# The header and the first frame of a 12-frame animation, then the file ends.
head -c 2000 "$flc" >"$work/cut.flc"
printf 'not a picture\n' >"$work/text.txt"

# check STATUS STDOUT_PATTERN STDERR_PATTERN ARGS...: grep patterns, "" for empty output.
check() {
    _status=$1 _out=$2 _err=$3
    shift 3
    "$media" "$@" >"$work/out" 2>"$work/err"
    _got=$?
    [ "$_got" -eq "$_status" ] || fail "$*: status $_got, not $_status ($(cat "$work/err"))"
    for _pair in "out:$_out" "err:$_err"; do
        _file=$work/${_pair%%:*}
        _pattern=${_pair#*:}
        if [ -z "$_pattern" ]; then
            [ -s "$_file" ] && fail "$*: unexpected ${_pair%%:*}: $(cat "$_file")"
        else
            grep -q -- "$_pattern" "$_file" || fail "$*: ${_pair%%:*} lacks '$_pattern': $(cat "$_file")"
        fi
    done
}

check 0 '^usage: pyxle-media' '' --help
check 0 '^usage: pyxle-media' '' -h
check 0 '^usage: pyxle-media' '' frames --help
check 0 '^frames 12$' '' info "$flc"
check 1 '' '^pyxle-media: no command given' 
check 1 '' '^pyxle-media: unknown command "play-it"' play-it
check 1 '' '^pyxle-media: unknown option "--bogus"' info --bogus "$flc"
check 1 '' '^pyxle-media: info takes one FILE' info
check 1 '' '^pyxle-media: frames takes a FILE and an OUT' frames "$flc"
check 1 '' "^pyxle-media: $work/text.txt: File type error:TXT\$" info "$work/text.txt"
check 1 '' "^pyxle-media: $work/none.flc: File open error\$" info "$work/none.flc"

# Options after the operands; the same bytes as before them.
check 0 '' '' frames "$flc" "$work/after.raw" --raw
check 0 '' '' frames --raw "$flc" "$work/before.raw"
cmp -s "$work/after.raw" "$work/before.raw" || fail "--raw after the operands writes other bytes"
[ "$(wc -c <"$work/before.raw")" -eq $((200 * 200 * 3 * 12)) ] || fail "not 12 frames of 200x200 RGB"

# A damaged file: its report once, and the frames before the damage kept and said so.
check 1 '' 'holds the first 1 of 12 frames' frames --raw "$work/cut.flc" "$work/cut.raw"
[ "$(grep -c 'cut.flc: ' "$work/err")" -eq 1 ] || fail "the report is not printed once: $(cat "$work/err")"
[ "$(wc -c <"$work/cut.raw")" -eq $((200 * 200 * 3)) ] || fail "the first frame is not kept whole"
check 1 '' 'holds the first 1 of 12 frames' frames "$work/cut.flc" "$work/cut"
[ -f "$work/cut/frame-000.png" ] && [ ! -e "$work/cut/frame-001.png" ] ||
    fail "the PNG frames before the damage are not what is kept"
# Nothing readable: no output file at all.
check 1 '' 'File type error' frames --raw "$work/text.txt" "$work/text.raw"
[ ! -e "$work/text.raw" ] || fail "a file that is no picture leaves an output file"

# Render parameters stand in for FILE: the frames they cut from other pictures.
printf 'FILE %s\nTIME 70\nTILE 100,100\nEND\n' "$flc" >"$work/tiles.txt"
printf 'FILE %s\nRECT 0,0,50,20\nRECT 0,0,30,40\n' "$flc" >"$work/rects.txt"
printf 'RECT 0,0,4,4\n' >"$work/nosource.txt"
printf 'FILE %s\nRECT 300,300,400,400\nRECT 0,0,8,8\n' "$flc" >"$work/bad.txt"
check 0 '^frames 4$' '' info --render "$work/tiles.txt"
check 0 '^delay 70 ms$' '' info "--render=$work/tiles.txt"
check 0 '^size 50x40$' '' info --render "$work/rects.txt"
check 0 '' '' frames "$work/tiles" --render "$work/tiles.txt"
[ -f "$work/tiles/frame-003.png" ] && [ ! -e "$work/tiles/frame-004.png" ] || fail "not 4 tile frames"
check 0 '' '' frames --raw --render "$work/tiles.txt" "$work/tiles.raw"
[ "$(wc -c <"$work/tiles.raw")" -eq $((100 * 100 * 3 * 4)) ] || fail "not 4 frames of 100x100 RGB"
# The top-left tile is the top-left of the animation's first frame.
check 0 '' '' frames --raw "$flc" "$work/whole.raw"
[ "$(head -c 300 "$work/whole.raw" | od -An -tx1)" = "$(head -c 300 "$work/tiles.raw" | od -An -tx1)" ] ||
    fail "the first tile's first row is not the picture's"
check 1 '' "^pyxle-media: $work/nosource.txt: File type error:RECT\$" info --render "$work/nosource.txt"
check 1 '' "^pyxle-media: $work/bad.txt: Bad rectangle\$" info --render "$work/bad.txt"
check 1 '' '^pyxle-media: --render needs a PARAMS file' info --render
check 1 '' '^pyxle-media: info --render PARAMS takes no FILE' info "$flc" --render "$work/tiles.txt"

report
