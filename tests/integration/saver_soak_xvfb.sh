#!/bin/sh
# The real saver, `pyxle /s`, at its fullest (5 large and 7 small sprites, speed 100) on a
# virtual 1920x1080 X screen (Xvfb) for SECONDS (default 20; 600 with PYXLE_SOAK=1):
#   - its resident memory (VmRSS) every 10 s stays within 1 MiB of the sample's after warm-up
#     (the one at 10 s), to the end; so does the X server's, which grows with any picture,
#     window or other X resource the saver makes and does not free;
#   - it still shows sprites over black at the end, and they still move;
#   - SIGTERM ends it with status 0, and the pacing that PYXLE_REPORT_FRAMES=1 reports holds:
#     as many frames as 60 ms periods fit in the run (less 5% and the start-up), a mean period
#     of 60 to 62 ms and none over 120 ms (the loop never sleeps past its period; a loaded
#     machine may delay the odd frame, so the bound is two periods, not the bench's 66 ms).
# In a build with AddressSanitizer, whose quarantine holds freed memory back, pyxle's memory is
# printed but not held to the tolerance. The samples and the figures are printed. Screenshots
# go to OUT_DIR. Exits 77 (skipped) when Xvfb or the X tools are missing.
# Usage: saver_soak_xvfb.sh PYXLE OUT_DIR [SECONDS]
set -u
pyxle=$1
out=$2
if [ "${PYXLE_SOAK:-}" = 1 ]; then seconds=${3:-600}; else seconds=${3:-20}; fi
here=$(cd "$(dirname "$0")/../.." && pwd)
interval=10    # s between samples of the resident memory
warm=1         # the sample (counted from 0) that the later ones are held to
tolerance=1024 # KiB of resident memory gained after warm-up

[ "$seconds" -ge $((interval * (warm + 1))) ] 2>/dev/null || {
    echo "saver_soak_xvfb: SECONDS must be at least $((interval * (warm + 1)))" >&2
    exit 1
}

. "$here/scripts/lib/screen.sh"
. "$here/scripts/lib/saver.sh"
require_tools Xvfb xwd xwininfo convert compare
begin "$out"
suppress_library_leaks
pyxle_tolerance=$tolerance
ldd "$pyxle" 2>/dev/null | grep -q 'libasan' && pyxle_tolerance=-

use_settings "$work/config" "$saver_key" "$fullest_1" "$fullest_2" '"speed"=dword:00000064'

echo "pyxle /s, 12 sprites at speed 100, 1920x1080, $seconds s; VmRSS every $interval s"
launched=$(date +%s.%N)
PYXLE_REPORT_FRAMES=1 "$pyxle" /s 2>"$work/pyxle.err" &
saver=$!
track "$saver"
if ! window_id "Screen Saver" >/dev/null; then
    fail "no viewable window titled 'Screen Saver' within 5 s"
    report "pyxle's output:" "$work/pyxle.err"
fi
started=$(date +%s)

# The samples: "SECONDS PYXLE_KIB XVFB_KIB" lines, the first taken at once.
: >"$work/rss"
elapsed=0
while [ "$elapsed" -le "$seconds" ] && running "$saver"; do
    echo "$elapsed $(proc_status "$saver" VmRSS) $(proc_status "$XVFB_PID" VmRSS)" >>"$work/rss"
    [ "$elapsed" -ge "$seconds" ] && break
    next=$((elapsed + interval))
    [ "$next" -gt "$seconds" ] && next=$seconds
    while [ $(($(date +%s) - started)) -lt "$next" ]; do sleep 0.2; done
    elapsed=$next
done

if running "$saver"; then
    pass "it runs for $seconds s"
    sprites_moving soak_end "at the end"
    ended=$(date +%s.%N)
    ends_on_sigterm "$saver"
else
    finished "$saver" 1 || status=unknown
    fail "it ended after about $(($(date +%s) - started)) s with status $status"
fi

# Resident memory: the samples, then the growth after warm-up, of pyxle (column 2) and of
# Xvfb (column 3). Arguments: NAME COLUMN TOLERANCE_KIB ("-": printed only).
rss_check() {
    awk -v name="$1" -v col="$2" -v warm="$warm" -v tol="$3" '
        { t[NR - 1] = $1; k[NR - 1] = $col; n = NR }
        END {
            line = name " VmRSS (s:KiB):"
            for (i = 0; i < n; i++) line = line " " t[i] ":" k[i]
            print line
            max = 0
            for (i = 0; i < n; i++) if (k[i] > max) max = k[i]
            printf "%s VmRSS first %d KiB, last %d KiB, max %d KiB\n", name, k[0], k[n - 1], max
            if (n <= warm) { print "FAILED: fewer than " warm + 1 " samples of VmRSS"; exit 1 }
            grown = 0
            for (i = warm; i < n; i++) if (k[i] - k[warm] > grown) grown = k[i] - k[warm]
            if (tol == "-") {
                printf "%s VmRSS grew by %d KiB after %d s (not held in a sanitized build)\n",
                       name, grown, t[warm]
                exit 0
            }
            printf "%s: %s VmRSS grew by %d KiB after %d s (tolerance %d KiB)\n",
                   grown < tol + 0 ? "ok" : "FAILED", name, grown, t[warm], tol
            exit grown >= tol + 0
        }' "$work/rss" || failures=$((failures + 1))
}
rss_check pyxle 2 "$pyxle_tolerance"
rss_check Xvfb 3 "$tolerance"

# Pacing, as the frame loop reports it when it ends.
frames=$(frame_report "$work/pyxle.err")
if [ -z "$frames" ]; then
    fail "no frame report from pyxle"
else
    # shellcheck disable=SC2086
    set -- $frames
    echo "pacing: $1 frames, mean period $2 ms, longest $3 ms"
    # As many as 60 ms periods fit between the start and SIGTERM, less the start-up's.
    run_s=$(awk -v a="$launched" -v b="${ended:-$launched}" 'BEGIN { printf "%.1f", b - a }')
    awk -v n="$1" -v s="$run_s" 'BEGIN { e = s * 1000 / 60; exit !(n >= 0.95 * e - 10 && n <= e + 1) }' &&
        pass "$1 frames in $run_s s" || fail "$1 frames in $run_s s, not one every 60 ms"
    awk -v m="$2" 'BEGIN { exit !(m >= 60 && m <= 62) }' &&
        pass "mean period $2 ms" || fail "mean period $2 ms, not 60 to 62 ms"
    [ "$3" -le 120 ] && pass "longest period $3 ms" || fail "longest period $3 ms, over 120 ms"
fi

report "pyxle's output:" "$work/pyxle.err"
