#!/bin/sh
# The real pyxle program's configuration dialog on a virtual X screen (Xvfb, no window
# manager): "pyxle /c" opens "Pyxle Options" with its live preview moving; a click on the lower
# arrow of the second count's spin and a click on OK store the lowered count in the registry
# file; Alt+A and Enter open the About box over it, and Escape closes both; SIGTERM ends it
# with status 0. Screenshots go to OUT_DIR as PNG. Exits 77 (skipped) when Xvfb or the X tools are missing.
# Usage: dialog_xvfb_test.sh PYXLE OUT_DIR
set -u
pyxle=$1
out=$2
here=$(cd "$(dirname "$0")/../.." && pwd)

for tool in Xvfb xwd xwininfo xdotool convert compare; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool is not installed (scripts/deps.sh test installs it)"
        exit 77
    fi
done

. "$here/scripts/xvfb_display.sh"
mkdir -p "$out"
work=$(mktemp -d)
pid=""
failures=0

cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

running() {
    [ -r "/proc/$1/stat" ] && ! sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | grep -q '^Z'
}

# finished SECONDS: waits up to SECONDS for the program to end; its exit status in `status`.
finished() {
    _tries=0
    while running "$pid"; do
        [ "$_tries" -ge $(($1 * 20)) ] && return 1
        _tries=$((_tries + 1))
        sleep 0.05
    done
    status=0
    wait "$pid" || status=$?
    pid=""
    return 0
}

# window_id NAME: the id of the viewable window titled NAME, waiting up to 10 s for it.
window_id() {
    _tries=0
    while [ "$_tries" -lt 200 ]; do
        if xwininfo -name "$1" >"$work/xwininfo" 2>/dev/null &&
            grep -q 'Map State: IsViewable' "$work/xwininfo"; then
            awk '/Window id:/ { print $4; exit }' "$work/xwininfo"
            return 0
        fi
        _tries=$((_tries + 1))
        sleep 0.05
    done
    return 1
}

# geometry_of ID: "X Y WIDTH HEIGHT" of the window's inside on the screen.
geometry_of() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { x = $NF }
        /Absolute upper-left Y:/ { y = $NF }
        /Width:/ { w = $NF }
        /Height:/ { h = $NF }
        /Border width:/ { b = $NF }
        END { print x + b, y + b, w, h }'
}

# shot NAME [GEOMETRY]: the screen (or a part, WxH+X+Y) as OUT_DIR/NAME.png.
shot() {
    xwd -root -silent >"$work/shot.xwd" &&
        convert "xwd:$work/shot.xwd" ${2:+-crop $2 +repage} "png:$out/$1.png"
}

LSAN_OPTIONS="suppressions=$here/tests/integration/saver_xvfb.lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS
xvfb_start "$work" || exit 1
echo "Xvfb on $DISPLAY"
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"
registry="$XDG_CONFIG_HOME/pyxle/registry.reg"

"$pyxle" /c >"$work/pyxle.log" 2>&1 &
pid=$!
if id=$(window_id "Pyxle Options"); then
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
    moved=$(compare -metric AE "$out/dialog_1.png" "$out/dialog_2.png" null: 2>&1 |
        awk '{ printf "%d\n", $1 }')
    [ "$moved" -gt 500 ] && pass "the live preview moves ($moved pixels in 0.5 s)" ||
        fail "only $moved pixels of the dialog changed in 0.5 s"

    # Alt+A, Enter: the About box over the dialog; Escape closes it.
    xdotool windowfocus "$id"
    sleep 0.3
    xdotool key alt+a
    sleep 0.3
    xdotool key Return
    if about=$(window_id "Pyxle Screen Saver"); then
        pass "Alt+A and Enter open the About box"
        sleep 0.7
        shot about "$(geometry_of "$about" | awk '{ print $3 "x" $4 "+" $1 "+" $2 }')"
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
    if finished 10; then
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

# Escape closes without storing anything.
rm -f "$registry"
"$pyxle" /c >>"$work/pyxle.log" 2>&1 &
pid=$!
if id=$(window_id "Pyxle Options"); then
    xdotool windowfocus "$id"
    sleep 0.5
    xdotool key Escape
    if finished 10; then
        [ "$status" -eq 0 ] && pass "Escape ends the program with status 0" ||
            fail "Escape ended the program with status $status"
        grep -qi 'dword' "$registry" 2>/dev/null && fail "Escape stored settings" ||
            pass "Escape stores nothing"
    else
        fail "Escape did not close the dialog within 10 s"
    fi
else
    fail "no \"Pyxle Options\" window the second time"
fi

# SIGTERM ends it with status 0.
"$pyxle" /c >>"$work/pyxle.log" 2>&1 &
pid=$!
if window_id "Pyxle Options" >/dev/null; then
    sleep 0.3
    kill -TERM "$pid"
    if finished 5; then
        [ "$status" -eq 0 ] && pass "SIGTERM ends the dialog with status 0" ||
            fail "SIGTERM ended the dialog with status $status"
    else
        fail "SIGTERM did not end the dialog within 5 s"
    fi
else
    fail "no \"Pyxle Options\" window the third time"
fi

if [ "$failures" -ne 0 ]; then
    echo "Output of the program:"
    cat "$work/pyxle.log"
    echo "$failures check(s) failed; screenshots in $out"
    exit 1
fi
echo "all checks passed; screenshots in $out"
