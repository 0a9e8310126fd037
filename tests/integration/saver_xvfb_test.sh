#!/bin/sh
# The real pyxle program on a virtual 1920x1080 X screen (Xvfb, a display of its own):
#   - full screen: a window covering the screen shows sprites over black, and they move;
#     a mouse move of 2 pixels leaves it running, one of 10 pixels ends it with status 0;
#   - full screen: SIGTERM ends it with status 0;
#   - preview into a foreign X window (an xlogo window): the sprites are drawn inside that
#     window and nowhere else; SIGTERM ends it with status 0, and so does the window's end;
#   - the same with XScreenSaver's conventions: "--window-id" in hex appended to "/p ID", as
#     its settings' preview runs a programs line, and "-root" on the root window;
#   - a second full-screen saver while the first runs ends at once with status 0;
#   - preview into an id that names no window, and no display at all: status 1 with a message.
# Screenshots go to OUT_DIR as PNG. Exits 77 (skipped) when Xvfb or the X tools are missing.
# Usage: saver_xvfb_test.sh PYXLE OUT_DIR
set -u
pyxle=$1
out=$2
here=$(cd "$(dirname "$0")/../.." && pwd)

. "$here/scripts/lib/screen.sh"
. "$here/scripts/lib/saver.sh"
require_tools Xvfb xwd xwininfo xdotool xlogo convert compare
begin "$out"
suppress_library_leaks

# What "at once" allows: a second; a sanitized build starts several times slower, and its
# tests run beside many others.
at_once=1
ldd "$pyxle" 2>/dev/null | grep -q 'libasan' && at_once=5

# drawing_window_of ID: the window that shows a toolkit program's drawing: its first child
# (xlogo's logo widget covers its top-level window), else the window itself.
drawing_window_of() {
    xwininfo -children -id "$1" | awk -v self="$1" '
        /child(ren)?:$/ { getline; print $1; found = 1; exit }
        END { if (!found) print self }'
}

# Default settings: an empty registry of its own.
use_settings "$work/config"

# --- Full screen: sprites over black, moving; a small move stays, a large one ends it.
start saver "$pyxle" /s
if id=$(window_id "Screen Saver"); then
    geometry=$(geometry_of "$id")
    [ "$geometry" = "0 0 1920 1080" ] && pass "the saver window covers the screen" ||
        fail "the saver window is at $geometry, not 0 0 1920 1080"
    sleep 1
    sprites_moving saver_fullscreen
    xdotool mousemove 960 540
    sleep 0.3
    xdotool mousemove_relative 2 0
    sleep 0.5
    running "$saver" && pass "a 2-pixel mouse move leaves it running" ||
        fail "a 2-pixel mouse move ended it"
    xdotool mousemove_relative 10 0
    if finished "$saver" 5; then
        [ "$status" -eq 0 ] && pass "a 10-pixel mouse move ends it with status 0" ||
            fail "a 10-pixel mouse move ended it with status $status"
    else
        fail "a 10-pixel mouse move did not end it within 5 s"
    fi
else
    fail "no viewable window titled 'Screen Saver' within 5 s"
fi

# --- A second full-screen saver defers to the first, which stays alone on the display.
start saver "$pyxle" /s
if window_id "Screen Saver" >/dev/null; then
    start second "$pyxle" /s
    if finished "$second" "$at_once"; then
        [ "$status" -eq 0 ] && pass "a second /s ends at once with status 0" ||
            fail "a second /s ended with status $status"
    else
        fail "a second /s still runs after $at_once s"
    fi
    savers=$(xwininfo -root -tree | grep -c '"Screen Saver"')
    [ "$savers" -eq 1 ] && pass "one saver window on the display" ||
        fail "$savers saver windows on the display"
    running "$saver" && pass "the first saver still runs" || fail "the first saver ended"
    kill -TERM "$saver"
    finished "$saver" 5 || fail "the first saver did not end on SIGTERM"
else
    fail "no viewable window titled 'Screen Saver' within 5 s (second saver case)"
fi

# --- Full screen: SIGTERM.
start saver "$pyxle" /s
if window_id "Screen Saver" >/dev/null; then
    sleep 0.3
    ends_on_sigterm "$saver"
else
    fail "no viewable window titled 'Screen Saver' within 5 s (SIGTERM case)"
fi

# --- Preview into a foreign window: drawn inside it, nowhere else.
start logo xlogo -geometry 480x270+200+150
if top_id=$(window_id xlogo); then
    logo_id=$(drawing_window_of "$top_id")
    # shellcheck disable=SC2046
    set -- $(geometry_of "$logo_id")
    lx=$1 ly=$2 lw=$3 lh=$4
    area="${lw}x${lh}+${lx}+${ly}"
    # Started as an XScreenSaver programs line would be: the window id in hex in
    # XSCREENSAVER_WINDOW, the command run by /bin/sh, which makes it decimal.
    # shellcheck disable=SC2016
    start preview env XSCREENSAVER_WINDOW="$logo_id" \
        sh -c 'exec "$0" /p $((XSCREENSAVER_WINDOW))' "$pyxle"
    sleep 1.5
    shot saver_preview_1
    sleep 0.5
    shot saver_preview_2
    tiles=$(tiles_with_colour "$out/saver_preview_1.png" "$area")
    [ "$tiles" -ge 2 ] && pass "the preview draws in $tiles of 16 tiles of the xlogo window" ||
        fail "colour in only $tiles of 16 tiles of the xlogo window"
    # Nothing of the logo's white stays: the preview covers the window with black.
    white=$(convert "$out/saver_preview_1.png" -crop "$area" +repage -fill black \
        +opaque white -fill white -opaque white -format '%[fx:mean*w*h]' info: |
        awk '{ printf "%d\n", $1 }')
    [ "$white" -lt 200 ] && pass "the preview covers the xlogo window ($white white pixels)" ||
        fail "$white white pixels of the xlogo window remain"
    moved=$(pixels_differing "$out/saver_preview_1.png" "$out/saver_preview_2.png" "$area")
    [ "$moved" -gt 100 ] && pass "the preview moves ($moved pixels changed in 0.5 s)" ||
        fail "only $moved pixels of the preview changed in 0.5 s"
    outside=$(brightest_outside "$out/saver_preview_1.png" "$lx" "$ly" "$lw" "$lh")
    [ "$outside" = 0 ] && pass "nothing drawn outside the xlogo window" ||
        fail "colour outside the xlogo window (brightest $outside)"
    ends_on_sigterm "$preview" "the preview"
    # As XScreenSaver's settings run a programs line for their preview: "--window-id" in hex
    # appended to it; here the id of xlogo's top-level window, which its logo widget covers:
    # the preview draws over the widget.
    start preview "$pyxle" /p "$(printf '%d' "$logo_id")" --window-id "$top_id"
    sleep 1.5
    shot saver_preview_window_id
    tiles=$(tiles_with_colour "$out/saver_preview_window_id.png" "$area")
    [ "$tiles" -ge 2 ] && pass "with --window-id $top_id appended it draws in $tiles of 16 tiles" ||
        fail "with --window-id appended, colour in only $tiles of 16 tiles of the xlogo window"
    ends_on_sigterm "$preview" "the --window-id preview"
    # The window that the preview draws in goes with its owner: the preview ends too.
    start preview "$pyxle" /p "$(printf '%d' "$logo_id")"
    sleep 0.7
    kill "$logo"
    if finished "$preview" 5; then
        [ "$status" -eq 0 ] && pass "the preview ends with status 0 when its window goes" ||
            fail "the preview ended with status $status when its window went"
    else
        fail "the preview did not end within 5 s of its window going"
    fi
else
    fail "no xlogo window within 5 s"
fi

# --- -root: the preview on the root window (no XSCREENSAVER_WINDOW naming another).
start rooted env -u XSCREENSAVER_WINDOW "$pyxle" -root
sleep 1.5
sprites_moving saver_root "with -root"
ends_on_sigterm "$rooted" "-root"

# refused NAME SECONDS COMMAND...: COMMAND ends within SECONDS with status 1 and a message
# starting with "pyxle: " on standard error.
refused() {
    _name=$1 _seconds=$2
    shift 2
    "$@" >"$work/refused.out" 2>"$work/refused.err" &
    _pid=$!
    track "$_pid"
    if finished "$_pid" "$_seconds"; then
        if [ "$status" -eq 1 ] && grep -q '^pyxle: ' "$work/refused.err"; then
            pass "$_name: status 1, \"$(head -n 1 "$work/refused.err")\""
        else
            fail "$_name: status $status, stderr: $(cat "$work/refused.err")"
        fi
    else
        fail "$_name did not end within $_seconds s"
    fi
}

refused "a preview id naming no window" 10 "$pyxle" /p 536866816
refused "no DISPLAY" "$at_once" env -u DISPLAY -u WAYLAND_DISPLAY "$pyxle" /s
refused "a DISPLAY naming no server" "$at_once" env -u WAYLAND_DISPLAY DISPLAY=:4095 "$pyxle" /s
if grep -q 'cannot open the display (DISPLAY is ":4095"' "$work/refused.err"; then
    pass "the message names DISPLAY"
else
    fail "the message does not name DISPLAY: $(cat "$work/refused.err")"
fi
if grep -qi 'XDG_RUNTIME_DIR' "$work/refused.err"; then
    fail "stderr has noise that is not ours: $(cat "$work/refused.err")"
fi

report "Output of the programs:" "$work/children.log"
