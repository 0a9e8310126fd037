#!/bin/sh
# The Windows build's pyxle-media.exe under Wine against the Linux pyxle-media: for the saver's
# four FLICs and for BMP, PCX, DCX, FLI, FLC and AVI files of every kind the readers take
# (pyxle-media-fixtures writes them), `frames --raw FILE OUT` ends with the same status, and
# where it succeeds writes the same bytes. The 64-bit build runs under wine64, the 32-bit one
# under wine32; a build whose file or Wine loader is missing is left out with a line saying so,
# and the test is skipped (77) when no build can run. No display is needed.
# Usage: wine_media_test.sh WINDOWS_DIR PYXLE_MEDIA FIXTURE_WRITER SAVER_DIR OUT_DIR
#   WINDOWS_DIR: where `make windows` builds, holding windows-x86_64/bin/ and windows-i686/bin/
set -u
windows=$1
media=$2
fixtures=$3
saver=$4
out=$5
here=$(cd "$(dirname "$0")/../.." && pwd)

. "$here/scripts/lib/wine.sh"

wine_require_builds "$windows" pyxle-media.exe
mkdir -p "$out"
session
wine_prefix
# One wineserver for all the runs, instead of one started for each program.
wineserver -p
files=$work/files frames=$work/frames
mkdir -p "$files" "$frames"
cp "$saver"/*.flc "$files/"
"$fixtures" "$files" >/dev/null || { echo "FAILED: $fixtures $files"; exit 1; }
cd "$files" || exit 1
inputs=$(ls)

# first_difference FILE OURS THEIRS: where the frames OURS and THEIRS of FILE first differ, as
# frame, x and y (at the size the Linux program gives the file).
first_difference() {
    _at=$(cmp "$2" "$3" 2>/dev/null | sed -n 's/.* differ: byte \([0-9]*\),.*/\1/p')
    [ -n "$_at" ] || { echo "is the end of the shorter"; return; }
    "$media" info "$1" 2>/dev/null | awk -v at="$((_at - 1))" '$1 == "size" {
        split($2, wh, "x"); pixel = int(at / 3); frame = int(pixel / (wh[1] * wh[2]))
        pixel -= frame * wh[1] * wh[2]
        printf "in frame %d at x %d, y %d\n", frame, pixel % wh[1], int(pixel / wh[1]); exit }'
}

# The Linux program's frames of each file, and its status.
for f in $inputs; do
    "$media" frames --raw "$f" "$frames/$f.linux" >"$frames/$f.linux.log" 2>&1
    echo $? >"$frames/$f.linux.status"
done

for build in $builds; do
    bits=${build%%:*}
    exe=${build#*:}/pyxle-media.exe
    echo "--- $bits-bit pyxle-media.exe under Wine ($exe)"
    same=0
    for f in $inputs; do
        ours=$frames/$f.linux theirs=$frames/$f.win$bits
        wine_run "$bits" "$exe" frames --raw "$f" "../frames/$f.win$bits" >"$theirs.log" 2>&1
        status=$?
        linux=$(cat "$ours.status")
        if [ "$status" != "$linux" ]; then
            fail "$bits-bit, $f: status $status under Wine, $linux on Linux" \
                "($(tr -d '\r' <"$theirs.log" | grep -v '^ALSA' | head -n 2))"
            cp "$f" "$out/"
        elif [ "$status" -ne 0 ]; then
            pass "$bits-bit, $f: refused with status $status by both"
        elif cmp -s "$ours" "$theirs"; then
            same=$((same + 1))
        else
            fail "$bits-bit, $f: $(wc -c <"$theirs") bytes under Wine, $(wc -c <"$ours")" \
                "on Linux; the first difference $(first_difference "$f" "$ours" "$theirs")"
            cp "$f" "$ours" "$theirs" "$out/"
        fi
    done
    [ "$same" -gt 0 ] && pass "$bits-bit: the same bytes for $same files"
done

report
