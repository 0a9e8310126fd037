#!/bin/sh
# The Windows forms of the platform under Wine: pyxle-platform-checks.exe of each Windows build
# checks the idle wait of polling loops (until the deadline, not cut short by other windows'
# messages, ended by the window's own) and our decompressors in the system's video compression
# manager (ahead of the system's for their codes, frames decoded as on Linux). The 64-bit build
# runs under wine64, the 32-bit one under wine32; a build whose file or Wine loader is missing is
# left out with a line saying so, and the test is skipped (77) when none can run.
# Usage: wine_platform_test.sh WINDOWS_DIR OUT_DIR
#   WINDOWS_DIR: where `make windows` builds, holding windows-x86_64/bin/ and windows-i686/bin/
set -u
windows=$1
out=$2
here=$(cd "$(dirname "$0")/../.." && pwd)

. "$here/scripts/lib/wine.sh"

builds=""
for build in "64 x86_64" "32 i686"; do
    set -- $build
    exe=$windows/windows-$2/bin/pyxle-platform-checks.exe
    if ! wine_loader "$1" >/dev/null; then
        echo "$1-bit build left out: Wine's $1-bit loader is not installed (scripts/deps.sh wine)"
    elif [ ! -f "$exe" ]; then
        echo "$1-bit build left out: no $exe (make windows)"
    else
        builds="$builds $1:$exe"
    fi
done
if [ -z "$builds" ]; then
    echo "SKIPPED: no Windows build to run under Wine"
    exit 77
fi
mkdir -p "$out"
session
wine_prefix

for build in $builds; do
    bits=${build%%:*}
    exe=${build#*:}
    log=$out/checks-$bits.log
    wine_run "$bits" "$exe" >"$log.raw" 2>/dev/null
    status=$?
    tr -d '\r' <"$log.raw" >"$log"
    if grep -q '^all checks hold$' "$log"; then
        pass "$bits-bit: $(grep -c '^ok:' "$log") checks hold"
    else
        fail "$bits-bit: $(grep '^FAILED:' "$log" | sed 's/^FAILED: //' | paste -sd ';' -)" \
            "(status $status; $log)"
    fi
done

report
