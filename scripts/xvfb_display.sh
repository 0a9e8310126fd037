# Sourced by the scripts that run the saver under Xvfb: a virtual 1920x1080 screen (or another
# size) on a display number of its own, and its end.
#   xvfb_start DIR [WxH [ARG...]]
#                    starts Xvfb (notes in DIR; ARGs to it besides), exports DISPLAY, sets
#                    XVFB_PID; fails after 10 s
#   xvfb_stop        ends it (and is harmless when nothing runs)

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
