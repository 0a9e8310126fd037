#!/bin/sh
# The Windows saver under Wine on a virtual 1920x1080 X screen (Xvfb, a Wine prefix of its
# own): the 64-bit build under wine64, then the 32-bit one under wine32, each
#   - full screen, Pyxle.scr /s: a window covering the screen shows sprites over black, and
#     they move; a mouse move of 2 pixels leaves it running, one of 10 pixels ends it with
#     status 0;
#   - preview, Pyxle.scr /p HWND, inside a window of the tests' own program
#     (pyxle-test-window.exe host): the saver's visible "Preview" window covers its inside,
#     nothing is drawn outside it (Wine shows no drawing of a window inside another process's
#     window, so the preview's pixels are looked for but not required); closing that window
#     ends the preview with status 0.
# A build whose files or Wine loader are missing is left out with a line saying so; the test
# is skipped (77) when no build can run, or Xvfb or the X tools are missing. Screenshots go to
# OUT_DIR as PNG.
# Usage: wine_saver_test.sh WINDOWS_DIR OUT_DIR
#   WINDOWS_DIR: where `make windows` builds, holding windows-x86_64/bin/ and windows-i686/bin/
set -u
windows=$1
out=$2
here=$(cd "$(dirname "$0")/../.." && pwd)

. "$here/scripts/lib/wine.sh"
require_tools Xvfb xwd xwininfo xdotool convert compare

wine_require_builds "$windows" Pyxle.scr pyxle-test-window.exe
wine_begin "$out"

# full_screen BITS SCR: the saver full screen, its sprites, and the mouse moves.
full_screen() {
    # The pointer rests in the middle before the saver starts, so that only the moves below
    # are moves.
    xdotool mousemove 960 540
    wine_start saver "$1" "$2" /s
    if id=$(window_id "Screen Saver" 15); then
        geometry=$(geometry_of "$id")
        [ "$geometry" = "0 0 1920 1080" ] && pass "$1-bit: the saver window covers the screen" ||
            fail "$1-bit: the saver window is at $geometry, not 0 0 1920 1080"
        sleep 1
        sprites_moving "wine$1_fullscreen" "($1-bit)"
        xdotool mousemove_relative 2 0
        sleep 0.5
        running "$saver" && pass "$1-bit: a 2-pixel mouse move leaves it running" ||
            fail "$1-bit: a 2-pixel mouse move ended it"
        xdotool mousemove_relative 10 0
        ended_by "$saver" "$1-bit: a 10-pixel mouse move" "the saver"
    else
        fail "$1-bit: no viewable window titled 'Screen Saver' within 15 s"
    fi
    stop_children
}

# preview BITS SCR TEST_WINDOW: the saver inside the test program's window.
preview() {
    loader=$(wine_loader "$1")
    : >"$work/host.out"
    "$loader" "$3" host 200 150 480 270 >"$work/host.out" 2>>"$work/children.log" &
    host=$!
    track "$host"
    if ! wait_until 15 grep -q '^[0-9]' "$work/host.out" ||
        ! host_id=$(window_id "Pyxle host window" 5); then
        fail "$1-bit: the test window did not come within 15 s"
        stop_children
        return
    fi
    handle=$(head -n 1 "$work/host.out" | tr -d '\r')
    # shellcheck disable=SC2046
    set -- "$1" "$2" "$3" $(geometry_of "$host_id")
    hx=$4 hy=$5 hw=$6 hh=$7
    area="${hw}x${hh}+${hx}+${hy}"
    [ "$area" = "480x270+200+150" ] && pass "$1-bit: the test window is at $area" ||
        fail "$1-bit: the test window is at $area, not 480x270+200+150"
    wine_start saver "$1" "$2" /p "$handle"
    sleep 2
    # The saver's window inside it: a visible child of its whole size.
    child=$(wine_run "$1" "$3" children "Pyxle host window" | tr -d '\r' |
        awk -F '\t' '$1 == "WindowsScreenSaverClass"')
    expected=$(printf 'WindowsScreenSaverClass\tPreview\t%d %d %d %d\t1' \
        "$hx" "$hy" $((hx + hw)) $((hy + hh)))
    [ "$child" = "$expected" ] &&
        pass "$1-bit: /p $handle makes a visible \"Preview\" child of the whole window" ||
        fail "$1-bit: the test window's saver child is '$child', not '$expected'"
    running "$saver" && pass "$1-bit: the preview runs" || fail "$1-bit: the preview ended"
    shot "wine$1_preview_1"
    sleep 0.5
    shot "wine$1_preview_2"
    # Wine shows nothing that a window draws inside a window of another process (its GDI
    # output there goes to no surface), so the preview's pixels are looked for, not required.
    tiles=$(tiles_with_colour "$out/wine$1_preview_1.png" "$area")
    moved=$(pixels_differing "$out/wine$1_preview_1.png" "$out/wine$1_preview_2.png" "$area")
    if [ "$tiles" -gt 0 ]; then
        [ "$moved" -gt 100 ] &&
            pass "$1-bit: the preview draws in $tiles of 16 tiles of the window, moving" ||
            fail "$1-bit: only $moved pixels of the preview changed in 0.5 s"
    else
        echo "note: $1-bit: no pixel of the preview shows (Wine draws no window inside another" \
            "process's window)"
    fi
    outside=$(brightest_outside "$out/wine$1_preview_1.png" "$hx" "$hy" "$hw" "$hh")
    [ "$outside" = 0 ] && pass "$1-bit: nothing drawn outside the test window" ||
        fail "$1-bit: colour outside the test window (brightest $outside)"
    # The window that the preview draws in goes: the preview ends.
    wine_run "$1" "$3" close "Pyxle host window" >>"$work/children.log" 2>&1 ||
        fail "$1-bit: the test window could not be told to close"
    ended_by "$host" "closing it" "the test window"
    ended_by "$saver" "$1-bit: closing its window" "the preview"
    stop_children
}

for build in $builds; do
    bits=${build%%:*}
    bin=${build#*:}
    echo "--- $bits-bit build under Wine ($bin)"
    full_screen "$bits" "$bin/Pyxle.scr"
    preview "$bits" "$bin/Pyxle.scr" "$bin/pyxle-test-window.exe"
done

report "Output of the programs:" "$work/children.log"
