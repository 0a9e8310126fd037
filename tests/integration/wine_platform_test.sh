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

wine_require_builds "$windows" pyxle-platform-checks.exe
mkdir -p "$out"
session
wine_prefix

for build in $builds; do
    bits=${build%%:*}
    exe=${build#*:}/pyxle-platform-checks.exe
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
