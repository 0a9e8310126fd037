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
# Microsoft Video 1, Cinepak, with PCM and ADPCM sound), sox's WAV (8 to 32 bits, float,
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

# le BYTES VALUE: VALUE as BYTES little-endian bytes, as printf octal escapes.
le() {
    awk -v n="$1" -v v="$2" 'BEGIN {
        if (v < 0) v += 2 ^ (8 * n);
        for (i = 0; i < n; i++) { printf "\\%03o", v % 256; v = int(v / 256) } }'
}

# poke FILE OFFSET BYTES VALUE: writes VALUE at OFFSET; nothing when OFFSET lies past the end.
poke() {
    [ "$2" -ge 0 ] && [ $(($2 + $3)) -le "$(wc -c <"$1")" ] || return 0
    # shellcheck disable=SC2059
    printf "$(le "$3" "$4")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# at FILE TEXT: the offset of the first TEXT in FILE, or -1.
at() {
    _o=$(grep -obUaF "$2" "$1" 2>/dev/null | head -n 1 | cut -d: -f1)
    echo "${_o:--1}"
}

# variant BASE LABEL: copies the intact file BASE to its damaged copy LABEL; the copy's path in
# `copy`.
variant() {
    _b=$(basename "$1")
    copy=$files/${_b%.*}@$2.${_b##*.}
    cp "$1" "$copy"
}

# edit BASE LABEL OFFSET BYTES VALUE [OFFSET BYTES VALUE]...: a copy with fields rewritten.
edit() {
    variant "$1" "$2"
    shift 2
    while [ $# -ge 3 ]; do
        poke "$copy" "$1" "$2" "$3"
        shift 3
    done
}

# Cuts, bit flips and per-format field edits of every intact file.
damage() {
    base=$1 fmt=$2
    size=$(wc -c <"$base")
    [ "$size" -gt 0 ] || return 0
    key=$(printf '%s' "$(basename "$base")" | cksum | cut -d' ' -f1)
    # Cuts: at the ends of the headers and records of the format, half way, one byte short,
    # and at random offsets.
    case "$fmt" in
    bmp) fixed="2 14 30 54 58 $(od -An -tu4 -j 10 -N 4 "$base" | tr -d ' ')" ;;
    pcx) fixed="3 66 128 130 $((size - 769)) $((size - 768))" ;;
    dcx) fixed="4 8 $(od -An -tu4 -j 4 -N 4 "$base" | tr -d ' ')" ;;
    flic) fixed="6 128 140 144 150" ;;
    avi) fixed="12 24 $(($(at "$base" strf) + 8)) $(($(at "$base" movi) + 16))" ;;
    wav) fixed="12 20 36 $(($(at "$base" data) + 8))" ;;
    esac
    offsets=$(awk -v size="$size" -v seed="$((seed + key))" -v n="$cuts" -v fixed="$fixed" '
        BEGIN {
            split(fixed, at, " ");
            for (i in at) if (at[i] > 0 && at[i] < size) print at[i];
            print int(size / 2); if (size > 1) print size - 1;
            srand(seed); for (i = 0; i < n; i++) print int(rand() * size) }' | sort -n -u)
    for o in $offsets; do
        _b=$(basename "$base")
        head -c "$o" "$base" >"$files/${_b%.*}@cut$o.${_b##*.}"
    done
    # Bit flips: copy k flips 2^k bits at random offsets (the headers being the first 128
    # bytes get half of them).
    k=0
    while [ "$k" -lt "$flips" ]; do
        variant "$base" "flip$k"
        awk -v size="$size" -v seed="$((seed * 7919 + key + k))" -v n="$((1 << (k % 6)))" 'BEGIN {
            srand(seed);
            for (i = 0; i < n; i++) {
                o = (i % 2 == 0 && size > 128) ? int(rand() * 128) : int(rand() * size);
                print o, 2 ^ int(rand() * 8) } }' | while read -r o bit; do
            byte=$(od -An -tu1 -j "$o" -N 1 "$copy" | tr -d ' ')
            [ -n "$byte" ] && poke "$copy" "$o" 1 $(((byte ^ bit) & 255))
        done
        k=$((k + 1))
    done
    case "$fmt" in
    bmp)
        edit "$base" w4096 18 4 4096 22 4 4096
        edit "$base" w65535 18 4 65535 22 4 65535
        edit "$base" wbig 18 4 2147483647 22 4 2147483647
        edit "$base" w0 18 4 0
        edit "$base" h0 22 4 0
        edit "$base" topdown-huge 22 4 -65535
        edit "$base" topdown-min 22 4 -2147483648
        edit "$base" wneg 18 4 -40
        edit "$base" bits0 28 2 0
        edit "$base" bits7 28 2 7
        edit "$base" bits64 28 2 64
        edit "$base" clr-huge 46 4 4294967295
        edit "$base" clr300 46 4 300
        edit "$base" offbits-huge 10 4 4294967280
        edit "$base" offbits0 10 4 0
        edit "$base" rle-claim 30 4 1
        edit "$base" bitfields 30 4 3
        ;;
    pcx | dcx)
        p=0
        if [ "$fmt" = dcx ]; then
            edit "$base" page-huge 4 4 4294967280
            edit "$base" page-self 4 4 0 8 4 0
            edit "$base" pages-loop 8 4 4
            edit "$base" magic 0 4 0
            p=$(od -An -tu4 -j 4 -N 4 "$base" | tr -d ' ')
            [ -n "$p" ] || return 0
        fi
        edit "$base" w4096 $((p + 4)) 2 0 $((p + 6)) 2 0 $((p + 8)) 2 4095 $((p + 10)) 2 4095
        edit "$base" w65535 $((p + 4)) 2 0 $((p + 6)) 2 0 $((p + 8)) 2 65534 $((p + 10)) 2 65534
        edit "$base" wneg $((p + 4)) 2 100 $((p + 8)) 2 0
        edit "$base" hneg $((p + 6)) 2 100 $((p + 10)) 2 0
        edit "$base" w0 $((p + 4)) 2 1 $((p + 8)) 2 0
        edit "$base" bpl0 $((p + 66)) 2 0
        edit "$base" bpl-huge $((p + 66)) 2 65535
        edit "$base" bpl1 $((p + 66)) 2 1
        edit "$base" planes0 $((p + 65)) 1 0
        edit "$base" planes255 $((p + 65)) 1 255
        edit "$base" bits0 $((p + 3)) 1 0
        edit "$base" bits3 $((p + 3)) 1 3
        edit "$base" bits32 $((p + 3)) 1 32
        edit "$base" encoding0 $((p + 2)) 1 0
        ;;
    flic)
        edit "$base" w4096 8 2 4096 10 2 4096
        edit "$base" w65535 8 2 65535 10 2 65535
        edit "$base" w0 8 2 0
        edit "$base" h0 10 2 0
        edit "$base" frames0 6 2 0
        edit "$base" frames65535 6 2 65535
        edit "$base" depth16 12 2 16
        edit "$base" oframe1-huge 80 4 4294967280
        edit "$base" oframe1-inside 80 4 3
        edit "$base" oframe2-huge 84 4 4294967280
        edit "$base" frame-huge 128 4 4294967280
        edit "$base" frame0 128 4 0
        edit "$base" chunks65535 134 2 65535
        edit "$base" chunk-huge 144 4 4294967280
        edit "$base" chunk0 144 4 0
        edit "$base" chunk5 144 4 5
        edit "$base" chunk-black 148 2 13
        edit "$base" chunk-copy 148 2 16
        edit "$base" chunk-delta-fli 148 2 12
        edit "$base" chunk-delta-flc 148 2 7
        edit "$base" chunk-color64 148 2 11
        edit "$base" speed-huge 16 4 4294967295
        ;;
    avi)
        h=$(at "$base" avih)
        if [ "$h" -ge 0 ]; then
            h=$((h + 8))
            edit "$base" w4096 $((h + 32)) 4 4096 $((h + 36)) 4 4096
            edit "$base" w65535 $((h + 32)) 4 65535 $((h + 36)) 4 65535
            edit "$base" w0 $((h + 32)) 4 0
            edit "$base" hneg $((h + 36)) 4 -480
            edit "$base" frames-huge $((h + 16)) 4 4294967295
            edit "$base" frames0 $((h + 16)) 4 0
            edit "$base" streams-huge $((h + 24)) 4 4294967295
            edit "$base" buffer-huge $((h + 28)) 4 4294967295
            edit "$base" usec0 $((h + 0)) 4 0
            edit "$base" avih-size-huge $((h - 4)) 4 4294967280
            edit "$base" noindex-flag $((h + 12)) 4 0
            edit "$base" index-flag $((h + 12)) 4 16
        fi
        s=$(at "$base" strh)
        if [ "$s" -ge 0 ]; then
            s=$((s + 8))
            edit "$base" strh-buffer-huge $((s + 36)) 4 4294967295
            edit "$base" strh-handler-rle $((s + 4)) 4 541412434
            edit "$base" strh-size0 $((s - 4)) 4 0
            edit "$base" strh-size-huge $((s - 4)) 4 4294967280
        fi
        f=$(at "$base" strf)
        if [ "$f" -ge 0 ]; then
            f=$((f + 8))
            edit "$base" strf-size0 $((f - 4)) 4 0
            edit "$base" strf-size4 $((f - 4)) 4 4
            edit "$base" strf-size-huge $((f - 4)) 4 4294967280
            edit "$base" strf-w65535 $((f + 4)) 4 65535 $((f + 8)) 4 65535
            edit "$base" strf-bits0 $((f + 14)) 2 0
            edit "$base" strf-clr-huge $((f + 32)) 4 4294967295
        fi
        m=$(at "$base" movi)
        [ "$m" -ge 0 ] && edit "$base" movi-size-huge $((m - 4)) 4 4294967280
        [ "$m" -ge 0 ] && edit "$base" movi-size0 $((m - 4)) 4 0
        d=$(at "$base" 00dc)
        [ "$d" -lt 0 ] && d=$(at "$base" 00db)
        if [ "$d" -ge 0 ]; then
            edit "$base" frame-size-huge $((d + 4)) 4 4294967280
            edit "$base" frame-size0 $((d + 4)) 4 0
            edit "$base" frame-size-odd $((d + 4)) 4 3
        fi
        x=$(at "$base" idx1)
        if [ "$x" -ge 0 ]; then
            edit "$base" idx-size-huge $((x + 4)) 4 4294967280
            edit "$base" idx-offset-huge $((x + 16)) 4 4294967280 $((x + 32)) 4 4294967280
        fi
        edit "$base" riff-size-huge 4 4 4294967295
        edit "$base" riff-size0 4 4 0
        ;;
    wav)
        m=$(at "$base" 'fmt ')
        if [ "$m" -ge 0 ]; then
            m=$((m + 8))
            edit "$base" fmt-size0 $((m - 4)) 4 0
            edit "$base" fmt-size2 $((m - 4)) 4 2
            edit "$base" fmt-size-huge $((m - 4)) 4 4294967280
            edit "$base" channels0 $((m + 2)) 2 0
            edit "$base" channels65535 $((m + 2)) 2 65535
            edit "$base" rate0 $((m + 4)) 4 0
            edit "$base" rate-huge $((m + 4)) 4 4294967295
            edit "$base" bytes0 $((m + 8)) 4 0
            edit "$base" align0 $((m + 12)) 2 0
            edit "$base" align65535 $((m + 12)) 2 65535
            edit "$base" bits0 $((m + 14)) 2 0
            edit "$base" bits12 $((m + 14)) 2 12
            edit "$base" bits65535 $((m + 14)) 2 65535
            edit "$base" tag-pcm $((m + 0)) 2 1
            edit "$base" cbsize-huge $((m + 16)) 2 65535
        fi
        d=$(at "$base" data)
        if [ "$d" -ge 0 ]; then
            edit "$base" data-size-huge $((d + 4)) 4 4294967295
            edit "$base" data-size0 $((d + 4)) 4 0
            edit "$base" data-size-odd $((d + 4)) 4 1
        fi
        edit "$base" riff-size-huge 4 4 4294967295
        edit "$base" riff-size0 4 4 0
        edit "$base" riff-size8 4 4 8
        ;;
    esac
}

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
export LSAN_OPTIONS="suppressions=$here/tests/integration/saver_xvfb.lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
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
