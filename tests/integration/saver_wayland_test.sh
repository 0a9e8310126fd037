#!/bin/sh
# The real pyxle on a Wayland compositor without X: sway's headless backend with two outputs
# side by side (1280x720 and 800x600), no DISPLAY:
#   - full screen: one full-screen window of the saver on each output, sprites on both shown
#     over black and moving (grim); a key typed with wtype ends it with status 0;
#   - full screen: a move of 2 pixels leaves it running, one of 10 ends it with status 0, and so
#     does a click (wl_pointer, beside PYXLE, is the mouse that the compositor lacks);
#   - full screen: SIGTERM ends it with status 0;
#   - /p ID, --window-id ID and --root: status 1 and a message that Wayland lends no window;
#   - /a where zenity (which SDL shows boxes with) is missing: its text on standard error;
#   - the password on: a message that the compositor's locker locks the screen, the saver shown
#     all the same, and a key ends it with status 0 (no prompt);
#   - the configuration dialog: a floating window of the compositor, Alt+A and Enter open the
#     About box beside it, Escape closes it, SIGTERM ends the dialog with status 0.
# Screenshots go to OUT_DIR as PNG. Exits 77 (skipped) when sway, grim, wtype or the picture
# tools are missing, or when run as root without a user to run sway as.
# Usage: saver_wayland_test.sh PYXLE OUT_DIR
set -u
pyxle=$1
out=$2
here=$(cd "$(dirname "$0")/../.." && pwd)

. "$here/scripts/lib/screen.sh"
. "$here/scripts/lib/saver.sh"
. "$here/scripts/lib/sway.sh"
for tool in sway swaymsg grim wtype jq; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool is not installed (scripts/deps.sh wayland installs it)"
        exit 77
    fi
done
require_tools convert compare
mkdir -p "$out"
session
sway_start 1280x720 800x600 || exit 1
echo "sway on $WAYLAND_DISPLAY"

# The program and a sanitized build's leak suppressions where the compositor's user reads them.
mkdir -p "$work/bin"
cp "$pyxle" "$work/bin/pyxle"
cp "$(dirname "$pyxle")/wl_pointer" "$work/bin/wl_pointer" || exit 1
cat "$here/tests/integration/saver_xvfb.lsan.supp" "$here/tests/integration/saver_wayland.lsan.supp" \
    >"$work/lsan.supp"
chmod 755 "$work/bin" "$work/bin/pyxle" "$work/bin/wl_pointer"
chmod 644 "$work/lsan.supp"
LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS
# Leaks are traced past the libraries without frame pointers, down to our frames.
if ldd "$pyxle" 2>/dev/null | grep -q 'libasan'; then
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
    export ASAN_OPTIONS
fi

# settings NAME [KEY VALUE...]: a registry of the saver's own for the compositor's user.
settings() {
    _dir=$work/home/$1
    shift
    use_settings "$_dir" "$@"
    [ -n "$as_user" ] && chown -R nobody "$_dir"
    settings_dir=$_dir
}
settings default

# saver NAME ARG...: pyxle ARGs in the session with the settings, tracked, its pid in NAME;
# standard error in $work/NAME.err.
saver() {
    _name=$1
    shift
    start_in_session "$_name" "$work/$_name.err" env XDG_CONFIG_HOME="$settings_dir" \
        "$work/bin/pyxle" "$@"
}

# windows_of PID: the compositor's windows of that process.
windows_of() {
    wl_windows | awk -v pid="$1" '$1 == pid'
}

# covers_outputs PID: the process has a full-screen window on each output, of its size.
covers_outputs() {
    _want=$(wl_outputs | sort)
    _have=$(windows_of "$1" | awk '$3 == 1 { print $4 }' | sort)
    [ -n "$_want" ] && [ "$_want" = "$_have" ]
}

# pixels_of COLOUR PNG GEOMETRY: how many pixels of the picture's part are of that colour.
pixels_of() {
    convert "$2" -crop "$3" +repage -fill black +opaque "$1" -fill white -opaque "$1" \
        -format '%[fx:mean*w*h]' info: | awk '{ printf "%d\n", $1 }'
}

# The compositor's desktop, for its colour.
wl_shot desktop_wayland
desktop=$(convert "$out/desktop_wayland.png" -format '%[pixel:p{5,5}]' info:)

# sprites_on_outputs NAME [WHEN]: two shots of the layout 0.5 s apart with colour in at least
# 3 of 16 tiles and more than 1000 pixels changed (screen.sh's sprites_shown); on each output
# colour in at least one tile and nothing of the desktop.
sprites_on_outputs() {
    sprites_shown wl_shot layout "$1" "${2:-}"
    _when=${2:+ $2}
    for _o in $(wl_outputs); do
        _there=$(tiles_with_colour "$out/$1_1.png" "$_o")
        [ "$_there" -ge 1 ] && pass "sprites on the output $_o ($_there of 16 tiles)$_when" ||
            fail "nothing but black on the output $_o$_when"
        _desk=$(pixels_of "$desktop" "$out/$1_1.png" "$_o")
        [ "$_desk" -lt 1000 ] && pass "nothing of the desktop shows on $_o$_when" ||
            fail "$_desk pixels of the desktop's colour $desktop show on $_o$_when"
    done
}

# --- Full screen on every output, sprites moving; a key ends it.
saver fullscreen /s
if wait_until 5 covers_outputs "$fullscreen"; then
    pass "a full-screen window of the saver on each output ($(wl_outputs | tr '\n' ' '))"
    sleep 1
    sprites_on_outputs saver_wayland
    wl_type k
    ended_by "$fullscreen" "a key typed with wtype" "the saver"
else
    fail "no full-screen window of the saver on each output within 5 s: $(wl_windows)"
fi

# --- The mouse: a small move stays, also from one output's window to the other's (whose pixels
# are the same surface's), a larger one ends it, and so does a click.
layout=$(wl_outputs | awk -F'[x+]' '{ if ($1 + $3 > w) w = $1 + $3; if ($2 + $4 > h) h = $2 + $4 }
    END { print w, h }')
# mouse STEP...: wl_pointer's STEPs over the layout.
mouse() {
    # shellcheck disable=SC2086
    in_session "$work/bin/wl_pointer" $layout "$@" >>"$work/children.log" 2>&1
}
# The pointer where the moves start, before the saver shows under it: it comes in there.
mouse 1279,300
saver fullscreen /s
if wait_until 5 covers_outputs "$fullscreen"; then
    sleep 0.5
    mouse 1281,300
    sleep 0.3
    running "$fullscreen" && pass "a 2-pixel move across the outputs leaves it running" ||
        fail "a 2-pixel move across the outputs ended it"
    mouse 1291,300
    ended_by "$fullscreen" "a 10-pixel move on the second output" "the saver"
else
    fail "no full-screen saver within 5 s (mouse case)"
fi
saver fullscreen /s
if wait_until 5 covers_outputs "$fullscreen"; then
    sleep 0.5
    mouse 400,300 click
    ended_by "$fullscreen" "a click on the first output" "the saver"
else
    fail "no full-screen saver within 5 s (click case)"
fi

# --- SIGTERM.
saver fullscreen /s
if wait_until 5 covers_outputs "$fullscreen"; then
    sleep 0.3
    ends_on_sigterm "$fullscreen" "the saver"
else
    fail "no full-screen saver within 5 s (SIGTERM case)"
fi

# refused NAME ARG...: pyxle ARGs ends within 5 s with status 1 and says that Wayland lends no
# window.
refused() {
    _what=$1
    shift
    saver refused "$@"
    if finished "$refused" 5; then
        if [ "$status" -eq 1 ] && grep -q '^pyxle: no preview on Wayland' "$work/refused.err"; then
            pass "$_what: status 1, \"$(head -n 1 "$work/refused.err")\""
        else
            fail "$_what: status $status, stderr: $(cat "$work/refused.err")"
        fi
    else
        fail "$_what did not end within 5 s"
    fi
}

refused "/p ID" /p 4202305
refused "--window-id ID" --window-id 0x401f41
refused "--root" --root

# --- A message box, which SDL shows through zenity on Wayland: without it, on standard error.
if ! command -v zenity >/dev/null 2>&1; then
    saver told /a
    if finished "$told" 5; then
        grep -q "pyxle: .*the password of your account" "$work/told.err" &&
            pass "/a without zenity: status $status, \"$(cat "$work/told.err")\"" ||
            fail "/a without zenity said: $(cat "$work/told.err")"
    else
        fail "/a did not end within 5 s"
    fi
fi

# --- The password on: said, and not pretended.
settings password "$desktop_key" '"ScreenSaveUsePassword"="1"'
saver locked /s
if wait_until 5 covers_outputs "$locked"; then
    grep -q "the saver password is on, but on Wayland no program can hold the keyboard" \
        "$work/locked.err" && grep -q "swaylock" "$work/locked.err" &&
        pass "with the password on it says: $(tr '\n' ' ' <"$work/locked.err")" ||
        fail "with the password on it said: $(cat "$work/locked.err")"
    sleep 1
    sprites_on_outputs saver_wayland_password "with the password on"
    wl_type k
    ended_by "$locked" "a key" "the saver with the password on"
else
    fail "no full-screen saver within 5 s with the password on: $(cat "$work/locked.err")"
fi
settings default

# --- The configuration dialog and its About box as windows of the compositor.
saver dialog /c
if wait_until 5 eval 'windows_of "$dialog" | grep -q " Pyxle Options$"'; then
    line=$(windows_of "$dialog" | grep " Pyxle Options$")
    case $line in
    *" floating_con "*) pass "the dialog opens as a floating window: $line" ;;
    *) fail "the dialog is not floating: $line" ;;
    esac
    sleep 1
    wl_shot dialog_wayland
    wl_type -P Alt_L -M alt a -m alt -p Alt_L -s 200 -k Return
    if wait_until 5 eval 'windows_of "$dialog" | grep -q " Pyxle Screen Saver$"'; then
        pass "Alt+A and Enter open the About box: $(windows_of "$dialog" | grep ' Pyxle Screen Saver$')"
        wl_shot about_wayland
        wl_type -k Escape
        wait_until 5 not eval 'windows_of "$dialog" | grep -q " Pyxle Screen Saver$"' &&
            pass "Escape closes the About box" || fail "Escape left the About box open"
    else
        fail "no About box within 5 s of Alt+A and Enter: $(wl_windows)"
    fi
    running "$dialog" && pass "the dialog is still open" || fail "the dialog ended"
    ends_on_sigterm "$dialog" "the dialog"
else
    fail "no window 'Pyxle Options' within 5 s: $(wl_windows)"
fi

report "Output of the programs:" "$work/children.log"
