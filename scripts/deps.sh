#!/bin/sh
# Makes sure the Debian packages that a build needs are present.
# Usage: scripts/deps.sh GROUP...   (groups: build, test, fuzz, bench, format, valgrind, soak, wayland)
# As root, missing packages are installed with apt-get; otherwise the exact
# apt-get lines are printed, to be run as root, and the script fails.
set -eu

packages=""
for group in "$@"; do
    case "$group" in
    # libx11-dev, libxext-dev, libxrandr-dev: the SDL backend speaks to the X display itself
    # (foreign windows, the root window and its monitors, other programs' savers, pixels put
    # through shared memory);
    # libavcodec-dev: the video compression manager's Cinepak and Microsoft Video 1 decoder;
    # libpam0g-dev: the saver password is checked through PAM.
    build) packages="$packages cmake make g++ pkg-config libsdl2-dev libsdl2-ttf-dev libx11-dev libxext-dev libxrandr-dev fonts-dejavu-core libfontconfig-dev libpng-dev libavcodec-dev libavutil-dev libpam0g-dev" ;;
    # xvfb, x11-apps (xlogo, xwd), x11-utils (xwininfo), imagemagick, xdotool: the saver's
    # run on a virtual X screen; xfonts-base: the fonts of SDL's message boxes there; ffmpeg and
    # imagemagick: the decoders that the readers are compared with; xscreensaver: the run under
    # the real daemon; sox: measures what `pyxle-media play` sent to the sound; libpam-wrapper
    # (with its pam_matrix module): the password check against a test account; openbox, wmctrl:
    # the locked saver attacked through a real window manager.
    test) packages="$packages cmake make g++ pkg-config libgtest-dev libgmock-dev ffmpeg xvfb x11-apps x11-utils imagemagick xdotool xfonts-base xscreensaver sox libpam-wrapper openbox wmctrl" ;;
    # sway (its headless backend), grim (screenshots), wtype (typed keys): the saver on a
    # Wayland compositor without X.
    wayland) packages="$packages sway grim wtype" ;;
    bench) packages="$packages cmake make g++ pkg-config libbenchmark-dev libsdl2-dev libavcodec-dev libavformat-dev libavutil-dev xvfb x11-apps x11-utils" ;;
    fuzz) packages="$packages cmake make clang libclang-rt-14-dev" ;;
    format) packages="$packages clang-format git" ;;
    valgrind) packages="$packages valgrind" ;;
    # The makers of the real files that scripts/real-files.sh runs the tools over (ImageMagick,
    # FFmpeg, sox; the Debian packages whose files it takes are fetched, not installed).
    soak) packages="$packages imagemagick ffmpeg sox coreutils" ;;
    *) echo "deps.sh: unknown group '$group'" >&2; exit 2 ;;
    esac
done

missing=""
for p in $packages; do
    case " $missing " in *" $p "*) continue ;; esac
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    case "$status" in
    *" installed") ;;
    *) missing="$missing $p" ;;
    esac
done

[ -z "$missing" ] && exit 0

# The packages only recommended are left out: nothing here needs them.
install="apt-get install -y -q --no-install-recommends$missing"
if [ "$(id -u)" -eq 0 ]; then
    echo "Installing missing packages:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    # shellcheck disable=SC2086
    $install
else
    echo "Pyxle needs these Debian packages, which are not installed:$missing" >&2
    echo "Install them as root with:" >&2
    echo "    apt-get update -q && $install" >&2
    exit 1
fi
