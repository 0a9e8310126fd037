# shellcheck shell=sh
# Sourced by the scripts that run programs under Xvfb: a virtual 1920x1080 screen (or another
# size) on a display number of its own, and a work folder that goes at exit with the programs
# still running and Xvfb. Expects `here` (the source tree's root).
#   xvfb_start DIR [WxH [ARG...]]
#                    starts Xvfb (notes in DIR; ARGs to it besides), exports DISPLAY, sets
#                    XVFB_PID; fails after 10 s
#   xvfb_stop        ends it (and is harmless when nothing runs)
#   session [STATUS] a work folder (`work`) that goes at exit, with the started programs and
#                    Xvfb; a signal ends the script with STATUS (1)
#   begin OUT_DIR    a session, OUT_DIR (`out`) made for screenshots, and Xvfb started
[ -z "${_lib_xvfb:-}" ] || return 0
_lib_xvfb=1
. "$here/scripts/lib/processes.sh"

XVFB_PID=""

xvfb_start() {
    _xvfb_dir=$1
    _xvfb_size=${2:-1920x1080}
    shift $(($# < 2 ? $# : 2))
    : >"$_xvfb_dir/xvfb.display"
    # -displayfd: Xvfb picks a free display number and writes it once it accepts clients.
    # -br: a black root window, so that anything not black on screen is ours.
    Xvfb -displayfd 3 -screen 0 "${_xvfb_size}x24" -br -nolisten tcp -noreset "$@" \
        3>"$_xvfb_dir/xvfb.display" >"$_xvfb_dir/xvfb.log" 2>&1 &
    XVFB_PID=$!
    _xvfb_tries=0
    while ! grep -q '^[0-9][0-9]*$' "$_xvfb_dir/xvfb.display" 2>/dev/null; do
        if ! kill -0 "$XVFB_PID" 2>/dev/null || [ "$_xvfb_tries" -ge 200 ]; then
            echo "Xvfb did not start:" >&2
            cat "$_xvfb_dir/xvfb.log" >&2
            xvfb_stop
            return 1
        fi
        _xvfb_tries=$((_xvfb_tries + 1))
        sleep 0.05
    done
    DISPLAY=:$(cat "$_xvfb_dir/xvfb.display")
    export DISPLAY
}

xvfb_stop() {
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    fi
}

# session [STATUS]: a work folder in `work`; at exit the started children, Xvfb and the work
# folder go. SIGINT, SIGTERM and SIGHUP end the script with STATUS (1).
session() {
    work=$(mktemp -d)
    trap cleanup EXIT
    # shellcheck disable=SC2064 # the status is fixed here
    trap "exit ${1:-1}" INT TERM HUP
}

# cleanup: ends the children still tracked, then Xvfb, and removes the work folder.
cleanup() {
    stop_children
    xvfb_stop
    rm -rf "$work"
}

# begin OUT_DIR: OUT_DIR (in `out`) for the screenshots, a session, Xvfb on a display of its
# own (DISPLAY exported). Exits 1 when Xvfb does not start.
begin() {
    out=$1
    mkdir -p "$out"
    session
    xvfb_start "$work" || exit 1
    echo "Xvfb on $DISPLAY"
}
