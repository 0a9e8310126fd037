#!/bin/sh
# The Windows saver's configuration dialog under wine64 on a virtual X screen (Xvfb, a Wine
# prefix of its own): "Pyxle.scr /c" opens "Pyxle Options" with its live preview moving (its
# screenshot stays in OUT_DIR); 3 typed into the first count, Tab, 5 typed into the second
# (Tab moved the focus there and selected its text), Tab, a click on the lower arrow of the
# second count's spin and a click on OK store 3, 4 and the speed 60 in Wine's registry, the
# edits having shown them; Escape closes it storing nothing. The controls are found through
# the tests' own program (pyxle-test-window.exe rect), the values read back with reg.exe.
# Skipped (77) where wine64, the 64-bit build's files, Xvfb or the X tools are missing.
# Usage: wine_dialog_test.sh WINDOWS_DIR OUT_DIR
#   WINDOWS_DIR: where `make windows` builds, holding windows-x86_64/bin/
set -u
windows=$1
out=$2
here=$(cd "$(dirname "$0")/../.." && pwd)

. "$here/scripts/lib/wine.sh"
. "$here/scripts/lib/saver.sh"
require_tools Xvfb xwd xwininfo xdotool convert compare
wine_require 64
bin=$windows/windows-x86_64/bin
scr=$bin/Pyxle.scr
probe=$bin/pyxle-test-window.exe
if [ ! -f "$scr" ] || [ ! -f "$probe" ]; then
    echo "SKIPPED: no $scr and pyxle-test-window.exe (make windows builds them)"
    exit 77
fi
wine_begin "$out"

title="Pyxle Options"

# click_control ID [WHERE]: a click on control ID of the dialog, in its middle or, with
# WHERE "lower", in the middle of its lower quarter (a spin's lower arrow).
click_control() {
    # shellcheck disable=SC2046
    set -- "$1" "${2:-}" $(wine_run 64 "$probe" rect "$title" "$1" | tr -d '\r')
    if [ $# -ne 6 ]; then
        fail "control $1 of the dialog not found"
        return 1
    fi
    _x=$((($3 + $5) / 2))
    _y=$((($4 + $6) / 2))
    [ "$2" = lower ] && _y=$(($6 - ($6 - $4) / 4 - 1))
    xdotool mousemove "$_x" "$_y" click 1
}

# shows_text ID TEXT: edit ID of the dialog shows TEXT.
shows_text() {
    _text=$(wine_run 64 "$probe" text "$title" "$1" | tr -d '\r')
    [ "$_text" = "$2" ] && pass "edit $1 shows $2" || fail "edit $1 shows '$_text', not $2"
}

# stored NAME DWORD: Wine's registry holds the value NAME of the saver's key as DWORD.
stored() {
    _value=$(wine_reg_value "$saver_key" "$1")
    [ "$((_value))" = "$2" ] 2>/dev/null && pass "\"$1\" is stored as $2" ||
        fail "\"$1\" is stored as '$_value', not $2"
}

wine_start dialog 64 "$scr" /c
if id=$(window_id "$title" 15); then
    area=$(area_of "$id")
    pass "the dialog opens ($area)"
    sleep 1.5
    shot wine_dialog "$area"
    sleep 0.5
    shot wine_dialog_2 "$area"
    moved=$(pixels_differing "$out/wine_dialog.png" "$out/wine_dialog_2.png")
    [ "$moved" -gt 500 ] && pass "the live preview moves ($moved pixels in 0.5 s)" ||
        fail "only $moved pixels of the dialog changed in 0.5 s"
    tiles=$(tiles_with_colour "$out/wine_dialog.png")
    [ "$tiles" -ge 12 ] && pass "the dialog is drawn ($tiles of 16 tiles not black)" ||
        fail "only $tiles of 16 tiles of the dialog are not black"

    # 3 typed into the first count in place of its text; Tab leaves it, which takes it.
    if click_control 1028; then
        xdotool key End BackSpace BackSpace BackSpace
        xdotool type 3
        xdotool key Tab
        sleep 0.5
        shows_text 1028 3
        # Tab took the focus to the second count and selected it: what is typed replaces it.
        xdotool type 5
        xdotool key Tab
        sleep 0.5
        shows_text 1029 5
    fi
    # The lower arrow of the second count's spin lowers 5 to 4.
    if click_control 1030 lower; then
        sleep 0.5
        shows_text 1029 4
    fi
    shot wine_dialog_changed "$area"
    click_control 1
    if finished "$dialog" 10; then
        [ "$status" -eq 0 ] && pass "OK ends the program with status 0" ||
            fail "OK ended the program with status $status"
        stored "sprite 1 count" 3
        stored "sprite 2 count" 4
        stored speed 60
    else
        fail "the dialog did not close within 10 s of the click on OK"
    fi
else
    fail "no \"$title\" window within 15 s"
fi

# Escape closes it without storing anything.
wine_reg_delete "$saver_key"
wine_start dialog 64 "$scr" /c
if id=$(window_id "$title" 15); then
    sleep 1
    # shellcheck disable=SC2046
    xdotool mousemove $(geometry_of "$id" | awk '{ print $1 + $3 / 2, $2 + 10 }')
    xdotool key Escape
    if finished "$dialog" 10; then
        [ "$status" -eq 0 ] && pass "Escape ends the program with status 0" ||
            fail "Escape ended the program with status $status"
        for name in speed "sprite 1 count" "sprite 2 count"; do
            wine_reg_value "$saver_key" "$name" >/dev/null && fail "Escape stored \"$name\"" ||
                pass "Escape stores no \"$name\""
        done
    else
        fail "Escape did not close the dialog within 10 s"
    fi
else
    fail "no \"$title\" window the second time"
fi

report "Output of the programs:" "$work/children.log"
