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

for tool in Xvfb xwd xwininfo xdotool xlogo convert compare; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool is not installed (scripts/deps.sh test installs xvfb, x11-apps," \
            "x11-utils, imagemagick and xdotool)"
        exit 77
    fi
done

. "$here/scripts/xvfb_display.sh"
mkdir -p "$out"
work=$(mktemp -d)
children=""
failures=0

cleanup() {
    for p in $children; do kill "$p" 2>/dev/null; done
    for p in $children; do wait "$p" 2>/dev/null; done
    xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

pass() {
    echo "ok: $*"
}

# start VAR COMMAND...: runs COMMAND in the background (output to the work folder), its pid in VAR.
start() {
    _var=$1
    shift
    "$@" >>"$work/children.log" 2>&1 &
    children="$children $!"
    eval "$_var=$!"
}

# running PID: the process is there and has not ended (an unreaped child stays a zombie).
running() {
    [ -r "/proc/$1/stat" ] && ! sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | grep -q '^Z'
}

# finished PID SECONDS: waits up to SECONDS for PID to end; its exit status in `status`.
finished() {
    _tries=0
    while running "$1"; do
        [ "$_tries" -ge $(($2 * 20)) ] && return 1
        _tries=$((_tries + 1))
        sleep 0.05
    done
    status=0
    wait "$1" || status=$?
    return 0
}

# window_id NAME: the id (hex) of the viewable window titled NAME, waiting up to 5 s for it.
window_id() {
    _tries=0
    while [ "$_tries" -lt 100 ]; do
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

# geometry_of ID: "X Y WIDTH HEIGHT" of a window's inside on the screen (xwininfo places a
# window by the outer corner of its border).
geometry_of() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { x = $NF }
        /Absolute upper-left Y:/ { y = $NF }
        /Width:/ { w = $NF }
        /Height:/ { h = $NF }
        /Border width:/ { b = $NF }
        END { print x + b, y + b, w, h }'
}

# drawing_window_of ID: the window that shows a toolkit program's drawing: its first child
# (xlogo's logo widget covers its top-level window), else the window itself.
drawing_window_of() {
    xwininfo -children -id "$1" | awk -v self="$1" '
        /child(ren)?:$/ { getline; print $1; found = 1; exit }
        END { if (!found) print self }'
}

# shot NAME: the whole screen as OUT_DIR/NAME.png.
shot() {
    xwd -root -silent >"$work/shot.xwd" && convert "xwd:$work/shot.xwd" "png:$out/$1.png"
}

# tiles_with_colour PNG [GEOMETRY]: how many of a 4x4 grid of tiles (of GEOMETRY, default the
# whole picture) hold a pixel that is not black.
tiles_with_colour() {
    _crop=${2:+-crop $2 +repage}
    # shellcheck disable=SC2086
    convert "$1" $_crop -crop 4x4@ +repage -format '%[fx:maxima]\n' info: |
        awk '$1 > 0 { n++ } END { print n + 0 }'
}

# pixels_differing A B [GEOMETRY]
pixels_differing() {
    if [ -n "${3:-}" ]; then
        convert "$1" -crop "$3" +repage "$work/a.png"
        convert "$2" -crop "$3" +repage "$work/b.png"
        set -- "$work/a.png" "$work/b.png"
    fi
    compare -metric AE "$1" "$2" null: 2>&1 | awk '{ printf "%d\n", $1 }'
}

# brightest_outside PNG X Y WIDTH HEIGHT: the brightest channel value (0..1) outside a rectangle.
brightest_outside() {
    convert "$1" -fill black -draw "rectangle $2,$3 $(($2 + $4 - 1)),$(($3 + $5 - 1))" \
        -format '%[fx:maxima]' info:
}

# A sanitized build's leak check: what libraries keep is not ours to report.
LSAN_OPTIONS="suppressions=$here/tests/integration/saver_xvfb.lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS

xvfb_start "$work" || exit 1
echo "Xvfb on $DISPLAY"
# Default settings: an empty registry of its own.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"

# --- Full screen: sprites over black, moving; a small move stays, a large one ends it.
start saver "$pyxle" /s
if id=$(window_id "Screen Saver"); then
    geometry=$(geometry_of "$id")
    [ "$geometry" = "0 0 1920 1080" ] && pass "the saver window covers the screen" ||
        fail "the saver window is at $geometry, not 0 0 1920 1080"
    sleep 1
    shot saver_fullscreen_1
    sleep 0.5
    shot saver_fullscreen_2
    tiles=$(tiles_with_colour "$out/saver_fullscreen_1.png")
    [ "$tiles" -ge 3 ] && pass "sprites in $tiles of 16 tiles of the screen" ||
        fail "colour in only $tiles of 16 tiles of the screen"
    moved=$(pixels_differing "$out/saver_fullscreen_1.png" "$out/saver_fullscreen_2.png")
    [ "$moved" -gt 1000 ] && pass "the sprites move ($moved pixels changed in 0.5 s)" ||
        fail "only $moved pixels changed in 0.5 s"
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
    if finished "$second" 1; then
        [ "$status" -eq 0 ] && pass "a second /s ends at once with status 0" ||
            fail "a second /s ended with status $status"
    else
        fail "a second /s still runs after 1 s"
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
    kill -TERM "$saver"
    if finished "$saver" 5; then
        [ "$status" -eq 0 ] && pass "SIGTERM ends it with status 0" ||
            fail "SIGTERM ended it with status $status"
    else
        fail "SIGTERM did not end it within 5 s"
    fi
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
    kill -TERM "$preview"
    if finished "$preview" 5; then
        [ "$status" -eq 0 ] && pass "SIGTERM ends the preview with status 0" ||
            fail "SIGTERM ended the preview with status $status"
    else
        fail "SIGTERM did not end the preview within 5 s"
    fi
    # As XScreenSaver's settings run a programs line for their preview: "--window-id" in hex
    # appended to it; here the id of xlogo's top-level window, which its logo widget covers:
    # the preview draws over the widget.
    start preview "$pyxle" /p "$(printf '%d' "$logo_id")" --window-id "$top_id"
    sleep 1.5
    shot saver_preview_window_id
    tiles=$(tiles_with_colour "$out/saver_preview_window_id.png" "$area")
    [ "$tiles" -ge 2 ] && pass "with --window-id $top_id appended it draws in $tiles of 16 tiles" ||
        fail "with --window-id appended, colour in only $tiles of 16 tiles of the xlogo window"
    kill -TERM "$preview"
    if finished "$preview" 5; then
        [ "$status" -eq 0 ] && pass "SIGTERM ends the --window-id preview with status 0" ||
            fail "SIGTERM ended the --window-id preview with status $status"
    else
        fail "SIGTERM did not end the --window-id preview within 5 s"
    fi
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
shot saver_root_1
sleep 0.5
shot saver_root_2
tiles=$(tiles_with_colour "$out/saver_root_1.png")
[ "$tiles" -ge 3 ] && pass "-root draws in $tiles of 16 tiles of the screen" ||
    fail "-root: colour in only $tiles of 16 tiles of the screen"
moved=$(pixels_differing "$out/saver_root_1.png" "$out/saver_root_2.png")
[ "$moved" -gt 1000 ] && pass "-root moves ($moved pixels changed in 0.5 s)" ||
    fail "-root: only $moved pixels changed in 0.5 s"
kill -TERM "$rooted"
if finished "$rooted" 5; then
    [ "$status" -eq 0 ] && pass "SIGTERM ends -root with status 0" ||
        fail "SIGTERM ended -root with status $status"
else
    fail "SIGTERM did not end -root within 5 s"
fi

# refused NAME SECONDS COMMAND...: COMMAND ends within SECONDS with status 1 and a message
# starting with "pyxle: " on standard error.
refused() {
    _name=$1 _seconds=$2
    shift 2
    "$@" >"$work/refused.out" 2>"$work/refused.err" &
    _pid=$!
    children="$children $_pid"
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
refused "no DISPLAY" 1 env -u DISPLAY -u WAYLAND_DISPLAY "$pyxle" /s
refused "a DISPLAY naming no server" 1 env -u WAYLAND_DISPLAY DISPLAY=:4095 "$pyxle" /s
if grep -q 'cannot open the display (DISPLAY is ":4095"' "$work/refused.err"; then
    pass "the message names DISPLAY"
else
    fail "the message does not name DISPLAY: $(cat "$work/refused.err")"
fi
if grep -qi 'XDG_RUNTIME_DIR' "$work/refused.err"; then
    fail "stderr has noise that is not ours: $(cat "$work/refused.err")"
fi

if [ "$failures" -ne 0 ]; then
    echo "Output of the programs:"
    cat "$work/children.log"
    echo "$failures check(s) failed; screenshots in $out"
    exit 1
fi
echo "all checks passed; screenshots in $out"
