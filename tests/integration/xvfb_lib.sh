# shellcheck shell=sh
# Sourced by the integration tests that run the real programs under Xvfb: the checks' counting,
# the started programs, their windows, and screenshots. Expects `here` (the source tree's root).
#   require_tools TOOL...   exits 77 (skipped) when a TOOL is missing
#   begin OUT_DIR           screenshots to OUT_DIR (`out`), a work folder (`work`), Xvfb started
#   report [TITLE FILE]     the checks' verdict and the script's exit status

. "$here/scripts/xvfb_display.sh"

children=""
failures=0

# require_tools TOOL...: exits 77 (skipped) at the first TOOL that is not installed.
require_tools() {
    for _tool in "$@"; do
        if ! command -v "$_tool" >/dev/null 2>&1; then
            echo "SKIPPED: $_tool is not installed (scripts/deps.sh test installs it)"
            exit 77
        fi
    done
}

# begin OUT_DIR: OUT_DIR (in `out`) for the screenshots, a work folder (in `work`), Xvfb on a
# display of its own (DISPLAY exported); on exit the started children, Xvfb and the work
# folder go. Exits 1 when Xvfb does not start.
begin() {
    out=$1
    mkdir -p "$out"
    work=$(mktemp -d)
    trap cleanup EXIT
    trap 'exit 1' INT TERM HUP
    xvfb_start "$work" || exit 1
    echo "Xvfb on $DISPLAY"
}

# cleanup: ends the children still tracked, then Xvfb, and removes the work folder.
cleanup() {
    for _p in $children; do kill "$_p" 2>/dev/null; done
    for _p in $children; do wait "$_p" 2>/dev/null; done
    xvfb_stop
    rm -rf "$work"
}

# suppress_library_leaks: a sanitized build's leak check leaves out what libraries keep.
suppress_library_leaks() {
    LSAN_OPTIONS="suppressions=$here/tests/integration/saver_xvfb.lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    export LSAN_OPTIONS
}

# fail MESSAGE...: a failed check, counted.
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# pass MESSAGE...: a check that holds.
pass() {
    echo "ok: $*"
}

# report [TITLE FILE]: after failed checks prints TITLE and FILE (the programs' output) and
# exits 1; else says all passed.
report() {
    if [ "$failures" -ne 0 ]; then
        if [ $# -ge 2 ]; then
            echo "$1"
            cat "$2"
        fi
        echo "$failures check(s) failed; screenshots in $out"
        exit 1
    fi
    echo "all checks passed; screenshots in $out"
}

# track PID: PID is ended at exit unless `finished` has reaped it.
track() {
    children="$children $1"
}

# start VAR COMMAND...: runs COMMAND in the background (output to $work/children.log), tracked,
# its pid in VAR.
start() {
    _var=$1
    shift
    "$@" >>"$work/children.log" 2>&1 &
    track $!
    eval "$_var=$!"
}

# running PID: the process is there and has not ended (an unreaped child stays a zombie).
running() {
    [ -r "/proc/$1/stat" ] && ! sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | grep -q '^Z'
}

# finished PID SECONDS: waits up to SECONDS for the child PID to end; its exit status in
# `status`, and it is no longer tracked.
# shellcheck disable=SC2034 # `status` is read by the callers
finished() {
    _tries=0
    while running "$1"; do
        [ "$_tries" -ge $(($2 * 20)) ] && return 1
        _tries=$((_tries + 1))
        sleep 0.05
    done
    status=0
    wait "$1" || status=$?
    _left=""
    for _p in $children; do [ "$_p" = "$1" ] || _left="$_left $_p"; done
    children=$_left
    return 0
}

# window_id NAME [SECONDS]: the id (hex) of the viewable window titled NAME, waiting up to
# SECONDS (5) for it.
window_id() {
    _tries=0
    while [ "$_tries" -lt $((${2:-5} * 20)) ]; do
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

# area_of ID: a window's inside on the screen as WIDTHxHEIGHT+X+Y.
area_of() {
    geometry_of "$1" | awk '{ print $3 "x" $4 "+" $1 "+" $2 }'
}

# shot NAME [GEOMETRY]: the screen (or its part WIDTHxHEIGHT+X+Y) as OUT_DIR/NAME.png.
shot() {
    # shellcheck disable=SC2086
    xwd -root -silent >"$work/shot.xwd" &&
        convert "xwd:$work/shot.xwd" ${2:+-crop $2 +repage} "png:$out/$1.png"
}

# tiles_with_colour PNG [GEOMETRY]: how many of a 4x4 grid of tiles (of GEOMETRY, default the
# whole picture) hold a pixel that is not black.
tiles_with_colour() {
    _crop=${2:+-crop $2 +repage}
    # shellcheck disable=SC2086
    convert "$1" $_crop -crop 4x4@ +repage -format '%[fx:maxima]\n' info: |
        awk '$1 > 0 { n++ } END { print n + 0 }'
}

# ended_by PID CAUSE WHAT: passes when the process, just given CAUSE (in the messages), ends
# within 5 s with status 0; WHAT names it in the messages.
ended_by() {
    if finished "$1" 5; then
        [ "$status" -eq 0 ] && pass "$2 ends $3 with status 0" ||
            fail "$2 ended $3 with status $status"
    else
        fail "$2 did not end $3 within 5 s"
    fi
}

# ends_on_sigterm PID [WHAT]: passes when SIGTERM ends the process within 5 s with status 0;
# WHAT names it in the messages ("it" by default).
ends_on_sigterm() {
    kill -TERM "$1"
    ended_by "$1" SIGTERM "${2:-it}"
}

# sprites_moving NAME [WHEN]: two shots of the screen 0.5 s apart (NAME_1 and NAME_2); passes
# when they show colour in at least 3 of 16 tiles and more than 1000 pixels changed between
# them. WHEN, if given, ends each message.
sprites_moving() {
    _when=${2:+ $2}
    shot "$1_1"
    sleep 0.5
    shot "$1_2"
    _tiles=$(tiles_with_colour "$out/$1_1.png")
    [ "$_tiles" -ge 3 ] && pass "sprites in $_tiles of 16 tiles of the screen$_when" ||
        fail "colour in only $_tiles of 16 tiles of the screen$_when"
    _moved=$(pixels_differing "$out/$1_1.png" "$out/$1_2.png")
    [ "$_moved" -gt 1000 ] && pass "the sprites move ($_moved pixels changed in 0.5 s)$_when" ||
        fail "only $_moved pixels changed in 0.5 s$_when"
}

# pixels_differing A B [GEOMETRY]: how many pixels differ between pictures A and B (within
# GEOMETRY, default the whole pictures).
pixels_differing() {
    if [ -n "${3:-}" ]; then
        convert "$1" -crop "$3" +repage "$work/a.png"
        convert "$2" -crop "$3" +repage "$work/b.png"
        set -- "$work/a.png" "$work/b.png"
    fi
    compare -metric AE "$1" "$2" null: 2>&1 | awk '{ printf "%d\n", $1 }'
}
