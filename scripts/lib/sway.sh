# shellcheck shell=sh
# Sourced by the scripts that run programs on a Wayland compositor without X: sway with its
# headless backend (outputs in memory, no input devices, software rendering) on a runtime
# folder of its own, run as an unprivileged user since sway refuses root; screenshots with grim,
# keys typed with wtype, the compositor's windows. Expects `here` (the source tree's root) and a
# session (xvfb.sh's `session`: the work folder `work`), and `out` for the screenshots.
#   sway_start OUTPUT...    sway with one headless output of each WIDTHxHEIGHT, side by side;
#                           fails after 10 s
#   in_session COMMAND...   COMMAND as the compositor's user, a client of it (no DISPLAY)
#   start_in_session VAR ERR COMMAND...
#                           the same in the background, its pid in VAR, its stderr in ERR
#   wl_shot NAME            the whole layout as $out/NAME.png
#   wl_windows              the compositor's windows: "PID TYPE FULLSCREEN WxH+X+Y NAME" each
#   wl_outputs              its outputs: "WxH+X+Y" each
#   wl_type ARG...          wtype's ARGs, after the keyboard it makes has reached the clients
[ -z "${_lib_sway:-}" ] || return 0
_lib_sway=1
. "$here/scripts/lib/processes.sh"

SWAY_PID=""

# sway_start OUTPUT...: the user (as_user, from unprivileged_user) gets a home and a runtime
# folder (mode 0700) in the work folder; sway runs there with the outputs, and WAYLAND_DISPLAY
# and SWAYSOCK name it for in_session.
sway_start() {
    unprivileged_user
    _sway_user=$(id -u)
    [ -n "$as_user" ] && _sway_user=nobody
    chmod 755 "$work"
    mkdir -p "$work/home" "$work/runtime" "$work/home/shots"
    chmod 700 "$work/runtime"
    chown "$_sway_user" "$work/home" "$work/runtime" "$work/home/shots"
    _sway_at=0
    {
        echo "xwayland disable"
        _n=1
        for _o in "$@"; do
            echo "output HEADLESS-$_n resolution $_o position $_sway_at 0"
            _sway_at=$((_sway_at + ${_o%x*}))
            _n=$((_n + 1))
        done
    } >"$work/sway.config"
    chmod 644 "$work/sway.config"
    WAYLAND_DISPLAY=wayland-pyxle
    _sway_env="HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config"
    # -D noscanout: a full-screen window's buffer is composited, as a real output does with one in
    # shared memory (it can scan out only the graphics card's); the headless output would show
    # it directly, and grim's captures then found old frames.
    # shellcheck disable=SC2086
    $as_user env -u DISPLAY -u WAYLAND_DISPLAY $_sway_env WLR_BACKENDS=headless WLR_RENDERER=pixman \
        WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=$# \
        sway -D noscanout -c "$work/sway.config" >"$work/sway.log" 2>&1 &
    SWAY_PID=$!
    track "$SWAY_PID"
    # sway takes the first free wayland-N; its IPC socket names its pid.
    if ! wait_until 10 sway_ready; then
        echo "sway did not start:" >&2
        cat "$work/sway.log" >&2
        return 1
    fi
}

# sway_ready: the compositor's socket and its IPC socket are there (WAYLAND_DISPLAY, SWAYSOCK).
sway_ready() {
    running "$SWAY_PID" || return 1
    _sock="" _display=""
    for _f in "$work/runtime"/sway-ipc.*.sock; do [ -S "$_f" ] && _sock=$_f; done
    for _f in "$work/runtime"/wayland-*; do [ -S "$_f" ] && _display=${_f##*/}; done
    [ -n "$_sock" ] && [ -n "$_display" ] || return 1
    SWAYSOCK=$_sock
    WAYLAND_DISPLAY=$_display
    in_session swaymsg -t get_version >/dev/null 2>&1
}

# in_session COMMAND...: COMMAND as the compositor's user, its client.
in_session() {
    # shellcheck disable=SC2086
    $as_user env -u DISPLAY $_sway_env WAYLAND_DISPLAY="$WAYLAND_DISPLAY" SWAYSOCK="$SWAYSOCK" \
        "$@"
}

# start_in_session VAR ERR COMMAND...: COMMAND in the background as in_session runs it (the
# pid in VAR is COMMAND's own), tracked, its standard error in the file ERR.
start_in_session() {
    _var=$1 _err=$2
    shift 2
    # shellcheck disable=SC2086
    $as_user env -u DISPLAY $_sway_env WAYLAND_DISPLAY="$WAYLAND_DISPLAY" SWAYSOCK="$SWAYSOCK" \
        "$@" >>"$work/children.log" 2>"$_err" &
    track $!
    eval "$_var=$!"
}

# wl_shot NAME: the outputs as grim sees them, as $out/NAME.png; what lies outside them
# (transparent in grim's picture) black.
wl_shot() {
    in_session grim "$work/home/shots/$1.png" &&
        convert "$work/home/shots/$1.png" -background black -alpha remove -alpha off "$out/$1.png"
}

# wl_windows: one line for each window the compositor shows.
wl_windows() {
    in_session swaymsg -t get_tree -r | jq -r '.. | objects | select(.pid? != null) |
        "\(.pid) \(.type) \(.fullscreen_mode) \(.rect.width)x\(.rect.height)+\(.rect.x)+\(.rect.y) \(.name)"'
}

# wl_outputs: one line for each output.
wl_outputs() {
    in_session swaymsg -t get_outputs -r |
        jq -r '.[] | "\(.rect.width)x\(.rect.height)+\(.rect.x)+\(.rect.y)"'
}

# wl_type ARG...: wtype makes a keyboard of its own, which the clients have to take up before
# its keys reach them (the headless seat has none otherwise): a pause first.
wl_type() {
    in_session wtype -s 300 "$@"
}
