# shellcheck shell=sh
# Sourced by scripts/real-files.sh: deterministically damaged copies of an intact file, each
# named NAME@DAMAGE.EXT, written to the folder `files`. Cuts at the ends of the format's headers
# and records, half way, one byte short and at `cuts` random offsets; `flips` copies with bits
# flipped; header fields set to huge, zero and wrong sizes. The random offsets and bits follow
# from `seed` and the file's name.
#   damage FILE FORMAT   FORMAT: flic, bmp, pcx, dcx, avi or wav
[ -z "${_lib_damage:-}" ] || return 0
_lib_damage=1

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

# u32 OFFSET: the 32-bit little-endian field at OFFSET of the intact file, or nothing.
u32() {
    od -An -tu4 -j "$1" -N 4 "$base" | tr -d ' '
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

# cut_copies OFFSET...: copies of the intact file cut at each OFFSET inside it, half way, one
# byte short and at random offsets.
cut_copies() {
    offsets=$(awk -v size="$size" -v seed="$((seed + key))" -v n="$cuts" -v fixed="$*" '
        BEGIN {
            split(fixed, at, " ");
            for (i in at) if (at[i] > 0 && at[i] < size) print at[i];
            print int(size / 2); if (size > 1) print size - 1;
            srand(seed); for (i = 0; i < n; i++) print int(rand() * size) }' | sort -n -u)
    for o in $offsets; do
        _b=$(basename "$base")
        head -c "$o" "$base" >"$files/${_b%.*}@cut$o.${_b##*.}"
    done
}

# flip_copies: copy k flips 2^k bits at random offsets (the headers being the first 128 bytes
# get half of them).
flip_copies() {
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
}

damage_bmp() {
    cut_copies 2 14 30 54 58 "$(u32 10)"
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
}

# pcx_header P: the edits of a PCX header at offset P (a DCX's page).
pcx_header() {
    p=$1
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
}

damage_pcx() {
    cut_copies 3 66 128 130 $((size - 769)) $((size - 768))
    pcx_header 0
}

# A DCX: its page table, then the first page's PCX header.
damage_dcx() {
    cut_copies 4 8 "$(u32 4)"
    edit "$base" page-huge 4 4 4294967280
    edit "$base" page-self 4 4 0 8 4 0
    edit "$base" pages-loop 8 4 4
    edit "$base" magic 0 4 0
    page=$(u32 4)
    [ -n "$page" ] || return 0
    pcx_header "$page"
}

damage_flic() {
    cut_copies 6 128 140 144 150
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
}

# An AVI: the fields of its chunks found by their names, where they are there.
damage_avi() {
    cut_copies 12 24 $(($(at "$base" strf) + 8)) $(($(at "$base" movi) + 16))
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
}

# A WAV: the fields of its fmt and data chunks, where they are there.
damage_wav() {
    cut_copies 12 20 36 $(($(at "$base" data) + 8))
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
}

# damage FILE FORMAT: the damaged copies of the intact FILE of FORMAT (nothing of an empty one):
# its cuts, its bit flips and the format's field edits.
damage() {
    base=$1
    size=$(wc -c <"$base")
    [ "$size" -gt 0 ] || return 0
    key=$(printf '%s' "$(basename "$base")" | cksum | cut -d' ' -f1)
    flip_copies
    "damage_$2"
}
