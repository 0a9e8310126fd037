#!/bin/sh
# Runs every tool over real files of every format the engine reads, and over damaged copies of
# them, with the tools built with the sanitizers.
#   scripts/real-files.sh [BIN_DIR [WORK_DIR]]
# BIN_DIR holds pyxle-media and pyxle-play (default build-sanitize/bin); WORK_DIR is a scratch
# folder, emptied first (default build-sanitize/real-files).
#
# The files: pictures and sounds shipped in a few Debian packages (fetched with apt-get
# download, not installed), ImageMagick's BMP (BMP2, BMP3, BMP4, 1 to 32 bits, RLE8),
# PCX and DCX, FFmpeg's BMP, PCX and AVI (uncompressed 8-bit with and without palette changes,
# uncompressed 16-, 24- and 32-bit in both row orders, Microsoft Video 1, Cinepak, with PCM and
# ADPCM sound), sox's WAV (8 to 32 bits, float,
# mu-law, A-law, IMA and Microsoft ADPCM, 1 to 6 channels), and the FLIC files of this tree.
# Each is damaged deterministically (REAL_FILES_SEED): cut at many offsets, bits flipped, and
# header fields set to huge, zero and wrong sizes.
#
# Every file goes through `pyxle-media info`, `pyxle-media frames` (PNG and --raw),
# `pyxle-media play` and `pyxle-play` (on SDL's offscreen video driver, ended with SIGTERM after
# REAL_FILES_PLAY_SECONDS). A run passes when it ends by itself (no time-out) with status 0 or
# 1, a status 1 comes with a report on stderr ("pyxle-media: FILE: message", or the player's
# "pyxle-play: ..."), and no sanitizer speaks. The figures go to WORK_DIR/results.tsv (tool,
# format, file, verdict), failing runs' stderr to WORK_DIR/failures/; the summary is printed and
# the status is 1 when any run failed.
#
# Settings: JOBS (parallel files, default 3), REAL_FILES_SEED (1), REAL_FILES_FLIPS (bit-flip
# copies per file, 4), REAL_FILES_CUTS (random cut offsets per file beside the fixed ones, 2),
# REAL_FILES_PLAY_SECONDS (1), REAL_FILES_PLAY_EVERY (pyxle-play runs on every n-th damaged
# file and on every intact one, 4).
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/lib/saver.sh"

# ---- One file, run by the workers: `real-files.sh run-one FILE`.
if [ "${1:-}" = run-one ]; then
    file=$2
    : "${RF_BIN:?}" "${RF_WORK:?}"
    name=$(basename "$file")
    format=$(basename "$(dirname "$file")")
    scratch=$RF_WORK/scratch/$name
    mkdir -p "$scratch"
    # Sound goes to no device, as fast as it is written.
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=0
    # check TOOL LIMIT COMMAND...: runs COMMAND with a time-out of LIMIT seconds and records
    # the verdict.
    check() {
        tool=$1 limit=$2
        shift 2
        timeout -k 5 "$limit" "$@" >"$scratch/out" 2>"$scratch/err"
        verdict_of "$tool" $?
    }
    # verdict_of TOOL STATUS: judges a finished run from its status and $scratch/err.
    verdict_of() {
        status=$2
        if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: [A-Za-z]*Sanitizer' \
            "$scratch/err"; then
            verdict="sanitizer"
        elif [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
            verdict="timeout"
        elif [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then
            verdict="status-$status"
        elif [ "$status" -eq 1 ] && ! reported "$1"; then
            verdict="unreported"
        else
            verdict="ok-$status"
        fi
        printf '%s\t%s\t%s\t%s\n' "$1" "$format" "$file" "$verdict" >>"$RF_WORK/results.$$"
        case "$verdict" in
        ok-*) ;;
        *) { echo "== $1 $file: $verdict (status $status)"; cat "$scratch/err"; } \
            >>"$RF_WORK/failures/$name.txt" ;;
        esac
    }
    # reported TOOL: stderr holds a report of the tool's form.
    reported() {
        case "$1" in
        play) grep -q '^pyxle-play: ' "$scratch/err" ;;
        *) grep -qF "pyxle-media: $file: " "$scratch/err" ;;
        esac
    }
    check info 30 "$RF_BIN/pyxle-media" info "$file"
    check frames 120 "$RF_BIN/pyxle-media" frames "$file" "$scratch/png"
    rm -rf "$scratch/png"
    check frames-raw 120 "$RF_BIN/pyxle-media" frames --raw "$file" "$scratch/raw"
    rm -f "$scratch/raw"
    check media-play 60 "$RF_BIN/pyxle-media" play "$file"
    case "$name" in
    *@*) every=${RF_PLAY_EVERY:-4} ;;
    *) every=1 ;;
    esac
    n=$(printf '%s' "$name" | cksum | cut -d' ' -f1)
    if [ $((n % every)) -eq 0 ]; then
        # The player runs until it is ended: SIGTERM after a while, then 20 s to end by itself.
        # --foreground: timeout would otherwise follow the signal with SIGCONT, which, landing
        # while the leak check at exit stops the threads, leaves that check waiting forever.
        (
            unset DISPLAY WAYLAND_DISPLAY
            export SDL_VIDEODRIVER=offscreen
            timeout --foreground --preserve-status -k 20 "${RF_PLAY_SECONDS:-1}" \
                "$RF_BIN/pyxle-play" "$file" >"$scratch/out" 2>"$scratch/err"
        )
        verdict_of play $?
    fi
    rm -rf "$scratch"
    exit 0
fi

bin=$(cd "${1:-$here/build-sanitize/bin}" && pwd) || exit 1
work=${2:-$here/build-sanitize/real-files}
jobs=${JOBS:-3}
seed=${REAL_FILES_SEED:-1}
flips=${REAL_FILES_FLIPS:-4}
cuts=${REAL_FILES_CUTS:-2}
for tool in pyxle-media pyxle-play; do
    [ -x "$bin/$tool" ] || { echo "real-files.sh: no $bin/$tool" >&2; exit 1; }
done
for tool in convert ffmpeg sox timeout dpkg-deb apt-get; do
    command -v "$tool" >/dev/null || {
        echo "real-files.sh: $tool is missing (scripts/deps.sh soak installs it)" >&2
        exit 1
    }
done

rm -rf "$work"
mkdir -p "$work/made" "$work/files" "$work/failures" "$work/debs"
work=$(cd "$work" && pwd)
made=$work/made
log=$work/make.log
: >"$log"

# ---- The intact files, in $made/FORMAT/.
for f in flic bmp pcx dcx avi wav; do mkdir -p "$made/$f"; done

# take FILE FORMAT [NAME]: a copy of FILE among the intact files of FORMAT.
take() {
    _to=${3:-$(basename "$1")}
    _to=$(printf '%s' "$_to" | tr 'A-Z@ ' 'a-z__')
    cp "$1" "$made/$2/$_to"
}

# Debian's files (no sample of any screen saver): SDL's and SDL_image's test pictures and
# sounds, ALSA's speaker-test voices and the speech tools' sound icons.
(
    cd "$work/debs" &&
        apt-get download libsdl2-tests libsdl2-image-tests alsa-utils sound-icons >>"$log" 2>&1
) || echo "real-files.sh: the Debian packages could not be fetched; going on without them" >&2
for deb in "$work"/debs/*.deb; do
    [ -e "$deb" ] || continue
    pkg=$(basename "$deb" | cut -d_ -f1)
    dpkg-deb -x "$deb" "$work/debs/$pkg"
    # A few of each package's files: those of one package are much alike.
    find "$work/debs/$pkg" -type f | sort | awk -v pkg="$pkg" '
        /\.[wW][aA][vV]$/ && (pkg == "sound-icons" || pkg == "alsa-utils") && ++n % 8 != 1 { next }
        { print }' | while read -r f; do
        case "$f" in
        *.[bB][mM][pP]) take "$f" bmp "deb-$pkg-$(basename "$f")" ;;
        *.[pP][cC][xX]) take "$f" pcx "deb-$pkg-$(basename "$f")" ;;
        *.[wW][aA][vV]) take "$f" wav "deb-$pkg-$(basename "$f")" ;;
        *.[aA][vV][iI]) take "$f" avi "deb-$pkg-$(basename "$f")" ;;
        *.[fF][lL][iIcC]) take "$f" flic "deb-$pkg-$(basename "$f")" ;;
        esac
    done
done

# run COMMAND...: a maker's command, its output to the log; a failure is noted, not fatal.
run() {
    "$@" >>"$log" 2>&1 || echo "real-files.sh: not made: $*" >>"$log"
}

# ImageMagick's pictures from its built-in ones, at a few sizes (odd widths too).
im=$work/im
mkdir -p "$im"
run convert rose: "$im/rose.png"
run convert -size 33x17 -seed "$seed" plasma: "$im/plasma33.png"
run convert -size 1x1 xc:red "$im/one.png"
run convert -size 257x3 gradient:blue-yellow "$im/gradient.png"
for src in rose plasma33 one gradient; do
    s=$im/$src.png
    run convert "$s" -type truecolor -compress none "BMP3:$made/bmp/im-$src-24.bmp"
    run convert "$s" -type truecolormatte -define bmp:format=bmp4 "$made/bmp/im-$src-32.bmp"
    run convert "$s" -colors 200 -type palette -compress none "BMP3:$made/bmp/im-$src-8.bmp"
    run convert "$s" -colors 200 -type palette "BMP2:$made/bmp/im-$src-8-os2.bmp"
    run convert "$s" -colors 200 -type palette -compress RLE "BMP3:$made/bmp/im-$src-rle8.bmp"
    run convert "$s" -colors 14 -type palette -compress none "BMP3:$made/bmp/im-$src-4.bmp"
    run convert "$s" -monochrome -compress none "BMP3:$made/bmp/im-$src-1.bmp"
    run convert "$s" -define bmp:subtype=RGB565 "BMP:$made/bmp/im-$src-16.bmp"
    run convert "$s" -define bmp:subtype=RGB555 -compress none "BMP3:$made/bmp/im-$src-555.bmp"
    run convert "$s" -colors 200 -type palette "BMP:$made/bmp/im-$src-v5.bmp"
    run convert "$s" -colors 200 -type palette "PCX:$made/pcx/im-$src-8.pcx"
    run convert "$s" -type truecolor "PCX:$made/pcx/im-$src-24.pcx"
    run convert "$s" -monochrome "PCX:$made/pcx/im-$src-1.pcx"
    run convert "$s" -colors 14 -type palette "PCX:$made/pcx/im-$src-4.pcx"
done
run convert "$im/rose.png" "$im/plasma33.png" "$im/gradient.png" -colors 100 -type palette \
    "DCX:$made/dcx/im-three.dcx"
run convert "$im/rose.png" -type truecolor "DCX:$made/dcx/im-one-24.dcx"
run convert "$im/plasma33.png" -monochrome "$im/rose.png" -monochrome \
    "DCX:$made/dcx/im-mono.dcx"

# FFmpeg's pictures and movies from its test sources.
ff() { run ffmpeg -nostdin -loglevel error -y "$@"; }
src="-f lavfi -i testsrc=size=37x23:rate=10:duration=0.5"
for pix in bgr24 bgra rgb555le rgb565le pal8 monob gray rgb4_byte bgr8; do
    # shellcheck disable=SC2086
    ff $src -frames:v 1 -pix_fmt "$pix" "$made/bmp/ff-$pix.bmp"
done
for pix in rgb24 pal8 monob gray bgr8; do
    # shellcheck disable=SC2086
    ff $src -frames:v 1 -pix_fmt "$pix" "$made/pcx/ff-$pix.pcx"
done
pal="split[a][b];[b]palettegen=max_colors=200[p];[a][p]paletteuse"
palnew="split[a][b];[b]palettegen=max_colors=200:stats_mode=single[p];[a][p]paletteuse=new=1"
tone="-f lavfi -i sine=frequency=440:sample_rate=22050:duration=0.5"
# shellcheck disable=SC2086
{
    ff $src -vf "$pal" -c:v rawvideo -pix_fmt pal8 "$made/avi/ff-pal8.avi"
    ff $src -vf "$palnew" -c:v rawvideo -pix_fmt pal8 "$made/avi/ff-pal8-changes.avi"
    ff $src $tone -vf "$pal" -c:v rawvideo -pix_fmt pal8 -c:a pcm_s16le "$made/avi/ff-pal8-s16.avi"
    ff $src $tone -vf "$pal" -c:v rawvideo -pix_fmt pal8 -c:a pcm_u8 -ac 2 \
        "$made/avi/ff-pal8-u8-stereo.avi"
    ff $src $tone -vf "$pal" -c:v rawvideo -pix_fmt pal8 -c:a adpcm_ms "$made/avi/ff-pal8-adpcm.avi"
    ff $src -c:v rawvideo -pix_fmt bgr24 "$made/avi/ff-bgr24.avi"
    ff $src -c:v rawvideo -pix_fmt bgr24 -flipped_raw_rgb 1 "$made/avi/ff-bgr24-bottom-up.avi"
    ff $src $tone -c:v rawvideo -pix_fmt rgb555le -c:a pcm_s16le "$made/avi/ff-rgb555-s16.avi"
    ff $src -c:v rawvideo -pix_fmt bgra -flipped_raw_rgb 1 "$made/avi/ff-bgra-bottom-up.avi"
    # Microsoft Video 1 and Cinepak code blocks of 4 x 4 pixels.
    ff -f lavfi -i testsrc=size=40x24:rate=10:duration=0.5 -c:v msvideo1 "$made/avi/ff-msvideo1.avi"
    ff -f lavfi -i testsrc=size=40x24:rate=10:duration=0.5 $tone -c:v cinepak -c:a pcm_s16le \
        "$made/avi/ff-cinepak-s16.avi"
    ff -f lavfi -i testsrc=size=64x48:rate=25:duration=2 -c:v cinepak -g 10 \
        "$made/avi/ff-cinepak-50.avi"
    ff -f lavfi -i testsrc=size=1x1:rate=10:duration=0.2 -vf "$pal" -c:v rawvideo -pix_fmt pal8 \
        "$made/avi/ff-pal8-1x1.avi"
    ff $tone -c:a pcm_s16le "$made/avi/ff-sound-only.avi"
}

# sox's sounds: the encodings and layouts of WAV.
syn="synth 0.3 sine 440"
# shellcheck disable=SC2086
{
    run sox -n -r 22050 -b 8 -e unsigned "$made/wav/sox-u8.wav" $syn
    run sox -n -r 44100 -b 16 -c 2 "$made/wav/sox-s16-stereo.wav" $syn
    run sox -n -r 48000 -b 24 "$made/wav/sox-s24.wav" $syn
    run sox -n -r 8000 -b 32 "$made/wav/sox-s32.wav" $syn
    run sox -n -r 44100 -e float -b 32 "$made/wav/sox-f32.wav" $syn
    run sox -n -r 44100 -b 24 -c 2 -t wavpcm "$made/wav/sox-s24-stereo-plain.wav" $syn
    run sox -n -r 22050 -b 32 -c 2 -t wavpcm "$made/wav/sox-s32-stereo-plain.wav" $syn
    run sox -n -r 22050 -b 24 -c 6 "$made/wav/sox-s24-6ch.wav" $syn
    run sox -n -r 22050 -e float -b 64 "$made/wav/sox-f64.wav" $syn
    run sox -n -r 8000 -e mu-law "$made/wav/sox-mulaw.wav" $syn
    run sox -n -r 8000 -e a-law "$made/wav/sox-alaw.wav" $syn
    run sox -n -r 11025 -e ima-adpcm "$made/wav/sox-ima-adpcm.wav" $syn
    run sox -n -r 11025 -e ms-adpcm "$made/wav/sox-ms-adpcm.wav" $syn
    run sox -n -r 8000 -e gsm-full-rate "$made/wav/sox-gsm.wav" $syn
    run sox -n -r 22050 -b 16 -c 6 "$made/wav/sox-s16-6ch.wav" $syn
    run sox -n -r 96000 -b 16 "$made/wav/sox-s16-96k.wav" $syn
    run sox -n -r 1 -b 8 -e unsigned "$made/wav/sox-1hz.wav" synth 3 sine 0.2
    run sox -n -r 22050 -b 16 "$made/wav/sox-empty.wav" trim 0 0
    run sox -n -r 22050 -b 16 -c 2 "$made/wav/sox-odd.wav" synth 0.00005 sine 440
}
# FFmpeg's extensible headers: floats and 24 bits of 3 channels.
ff -f lavfi -i sine=f=440:d=0.3:r=22050 -ac 3 -c:a pcm_f32le "$made/wav/ff-f32-3ch.wav"
ff -f lavfi -i sine=f=440:d=0.3:r=22050 -ac 3 -c:a pcm_s24le "$made/wav/ff-s24-3ch.wav"

# FLIC: the saver's animations, the examples and the fuzzers' seeds (our writer's output).
for f in "$here"/saver/*.flc "$here"/examples/*.flc "$here"/fuzz/corpus/flic/*.fl?; do
    [ -e "$f" ] && take "$f" flic "tree-$(basename "$f")"
done
# The fuzzers' seeds of the other formats too.
for pair in bmp:bmp pcx:pcx dcx:dcx avi:avi wav:wav; do
    dir=${pair%%:*} fmt=${pair#*:}
    for f in "$here"/fuzz/corpus/"$dir"/*; do
        [ -f "$f" ] || continue
        case "$f" in *."$fmt") take "$f" "$fmt" "seed-$(basename "$f")" ;; esac
    done
done
for f in "$here"/examples/*.bmp "$here"/examples/*.wav; do
    take "$f" "${f##*.}" "tree-$(basename "$f")"
done
# Files that are empty or no picture at all, under each extension.
for fmt in flic bmp pcx dcx avi wav; do
    ext=$fmt
    [ "$fmt" = flic ] && ext=flc
    : >"$made/$fmt/empty.$ext"
    printf 'not a picture\n' >"$made/$fmt/text.$ext"
done
# Files that ImageMagick or FFmpeg would not write: zero-sized, none.
for fmt in flic bmp pcx dcx avi wav; do
    find "$made/$fmt" -type f -size 0 ! -name 'empty.*' -delete
done

# ---- The damaged copies, in $work/files/FORMAT/, beside the intact ones. A damaged copy is
# named NAME@DAMAGE.EXT.
. "$here/scripts/lib/damage.sh"

for fmt in flic bmp pcx dcx avi wav; do
    files=$work/files/$fmt
    mkdir -p "$files"
    for base in "$made/$fmt"/*; do
        [ -f "$base" ] || continue
        cp "$base" "$files/"
        damage "$base" "$fmt"
    done
done

# ---- Every tool over every file.
echo "real-files.sh: $(find "$work/files" -type f | wc -l) files; running the tools ($jobs at once)"
export RF_BIN="$bin" RF_WORK="$work" RF_PLAY_EVERY="${REAL_FILES_PLAY_EVERY:-4}"
export RF_PLAY_SECONDS="${REAL_FILES_PLAY_SECONDS:-1}"
# The sanitizers stop at the first fault; the leak check leaves out what libraries keep.
export ASAN_OPTIONS="detect_leaks=1:exitcode=86${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=87${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
suppress_library_leaks
find "$work/files" -type f | sort | xargs -P "$jobs" -n 1 sh "$0" run-one
cat "$work"/results.* >"$work/results.tsv" 2>/dev/null
rm -f "$work"/results.[0-9]*

# ---- The figures.
echo "files per format (intact + damaged):"
for fmt in flic bmp pcx dcx avi wav; do
    printf '  %-5s %5d + %5d\n' "$fmt" "$(find "$made/$fmt" -type f | wc -l)" \
        "$(find "$work/files/$fmt" -type f -name '*@*' | wc -l)"
done
echo "runs per tool (status 0 / status 1 with a report / failed):"
awk -F'\t' '{ runs[$1]++; if ($4 == "ok-0") zero[$1]++; else if ($4 == "ok-1") one[$1]++;
                else bad[$1]++ }
    END { for (t in runs) printf "  %-10s %6d runs: %6d / %6d / %d\n", t, runs[t], zero[t],
                                 one[t], bad[t] }' "$work/results.tsv" | sort
failed=$(awk -F'\t' '$4 !~ /^ok-/' "$work/results.tsv" | wc -l)
total=$(wc -l <"$work/results.tsv")
if [ "$failed" -ne 0 ]; then
    echo "failed runs by verdict:"
    awk -F'\t' '$4 !~ /^ok-/ { print "  " $4 " " $1 " " $2 }' "$work/results.tsv" | sort |
        uniq -c | sort -rn
    echo "$failed of $total runs failed; their stderr in $work/failures/"
    exit 1
fi
echo "all $total runs passed"
