#!/bin/sh
# The real pyxle program's configuration dialog on a virtual X screen (Xvfb, no window
# manager): "pyxle /c" opens "Pyxle Options" with its live preview moving; a click on the lower
# arrow of the second count's spin and a click on OK store the lowered count in the registry
# file; Alt+A and Enter open the About box over it, and Escape closes both; SIGTERM ends it
# with status 0; PYXLE_REPORT_FRAMES=1 has the live preview's pacing reported. Screenshots go
# to OUT_DIR as PNG. Exits 77 (skipped) when Xvfb or the X tools are missing.
# Usage: dialog_xvfb_test.sh PYXLE OUT_DIR
set -u
pyxle=$1
out=$2
here=$(cd "$(dirname "$0")/../.." && pwd)

. "$here/scripts/lib/screen.sh"
. "$here/scripts/lib/saver.sh"
require_tools Xvfb xwd xwininfo xdotool convert compare
begin "$out"
suppress_library_leaks

use_settings "$work/config"
registry="$XDG_CONFIG_HOME/pyxle/registry.reg"

start pid "$pyxle" /c
if id=$(window_id "Pyxle Options" 10); then
    set -- $(geometry_of "$id")
    x=$1 y=$2 w=$3 h=$4
    pass "the dialog opens (${w}x${h} at $x,$y)"
    # Where its controls are: dialog units from the window's size (397 by 218 units and the
    # menu bar, one line and 6 pixels high).
    set -- $(awk -v w="$w" -v h="$h" 'BEGIN {
        ax = int(w * 4 / 397 + 0.5)
        for (line = 8; line <= 40; line++) if (int(218 * line / 8) + line + 6 == h) break
        menu = line + 6
        spinW = int(366 * ax / 4) - int(357 * ax / 4)
        print int(359 * ax / 4) - int(spinW / 2), int(137 * line / 8) + menu + int(13 * line / 8) - 3,
              int(275 * ax / 4), int(201 * line / 8) + menu }')
    spin_x=$(($x + $1)) spin_y=$(($y + $2)) ok_x=$(($x + $3)) ok_y=$(($y + $4))
    sleep 1
    shot dialog_1 "${w}x${h}+$x+$y"
    sleep 0.5
    shot dialog_2 "${w}x${h}+$x+$y"
    moved=$(pixels_differing "$out/dialog_1.png" "$out/dialog_2.png")
    [ "$moved" -gt 500 ] && pass "the live preview moves ($moved pixels in 0.5 s)" ||
        fail "only $moved pixels of the dialog changed in 0.5 s"

    # Alt+A, Enter: the About box over the dialog; Escape closes it.
    xdotool windowfocus "$id"
    sleep 0.3
    xdotool key alt+a
    sleep 0.3
    xdotool key Return
    if about=$(window_id "Pyxle Screen Saver" 10); then
        pass "Alt+A and Enter open the About box"
        sleep 0.7
        shot about "$(area_of "$about")"
        xdotool windowfocus "$about"
        sleep 0.2
        xdotool key Escape
        sleep 0.5
        xwininfo -name "Pyxle Screen Saver" >/dev/null 2>&1 &&
            fail "Escape left the About box open" || pass "Escape closes the About box"
    else
        fail "no About box within 10 s of Alt+A and Enter"
    fi

    # The lower arrow of the second count's spin lowers 7 to 6; OK stores it.
    xdotool mousemove "$spin_x" "$spin_y" click 1
    sleep 0.3
    shot dialog_spin "${w}x${h}+$x+$y"
    xdotool mousemove "$ok_x" "$ok_y" click 1
    if finished "$pid" 10; then
        [ "$status" -eq 0 ] && pass "OK ends the program with status 0" ||
            fail "OK ended the program with status $status"
        grep -qi '"sprite 2 count"=dword:00000006' "$registry" &&
            pass "the lowered count is stored" ||
            fail "no \"sprite 2 count\" of 6 in the registry: $(cat "$registry" 2>&1)"
        grep -qi '"speed"=dword:0000003c' "$registry" && pass "the speed is stored" ||
            fail "no speed of 60 in the registry"
    else
        fail "the dialog did not close within 10 s of the click on OK"
    fi
else
    fail "no \"Pyxle Options\" window within 10 s"
fi

# Escape closes without storing anything; the live preview's pacing is reported when asked for.
rm -f "$registry"
PYXLE_REPORT_FRAMES=1
export PYXLE_REPORT_FRAMES
start pid "$pyxle" /c
unset PYXLE_REPORT_FRAMES
if id=$(window_id "Pyxle Options" 10); then
    xdotool windowfocus "$id"
    sleep 0.5
    xdotool key Escape
    if finished "$pid" 10; then
        [ "$status" -eq 0 ] && pass "Escape ends the program with status 0" ||
            fail "Escape ended the program with status $status"
        grep -qi 'dword' "$registry" 2>/dev/null && fail "Escape stored settings" ||
            pass "Escape stores nothing"
        grep -q '^pyxle: [1-9][0-9]* frames, mean period [0-9]*\.[0-9] ms, longest [0-9]* ms$' \
            "$work/children.log" && pass "the live preview's pacing is reported" ||
            fail "no report of the live preview's pacing"
    else
        fail "Escape did not close the dialog within 10 s"
    fi
else
    fail "no \"Pyxle Options\" window the second time"
fi

# SIGTERM ends it with status 0.
start pid "$pyxle" /c
if window_id "Pyxle Options" 10 >/dev/null; then
    sleep 0.3
    ends_on_sigterm "$pid" "the dialog"
else
    fail "no \"Pyxle Options\" window the third time"
fi

report "Output of the program:" "$work/children.log"
