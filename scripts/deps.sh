#!/bin/sh
# Makes sure the Debian packages that a build needs are present.
# Usage: scripts/deps.sh GROUP...   (groups: build, test, fuzz, bench, format, valgrind, soak, wayland, wine,
#        windows, deb)
# As root, missing packages are installed with apt-get; otherwise the exact
# apt-get lines are printed, to be run as root, and the script fails.
set -eu

packages=""
wine32=""
for group in "$@"; do
    case "$group" in
    # libx11-dev, libxext-dev, libxrandr-dev: the SDL backend speaks to the X display itself
    # (foreign windows, the root window and its monitors, other programs' savers, pixels put
    # through shared memory);
    # libavcodec-dev: the video compression manager's Cinepak and Microsoft Video 1 decoder;
    # libpam0g-dev: the saver password is checked through PAM; libwayland-dev: on Wayland the SDL
    # backend shows its pixels through buffers of its own.
    build) packages="$packages cmake make g++ pkg-config libsdl2-dev libsdl2-ttf-dev libx11-dev libxext-dev libxrandr-dev libwayland-dev fonts-dejavu-core libfontconfig-dev libpng-dev libavcodec-dev libavutil-dev libpam0g-dev" ;;
    # xvfb, x11-apps (xlogo, xwd), x11-utils (xwininfo), imagemagick, xdotool: the saver's
    # run on a virtual X screen; xfonts-base: the fonts of SDL's message boxes there; ffmpeg and
    # imagemagick: the decoders that the readers are compared with; xscreensaver: the run under
    # the real daemon; sox: measures what `pyxle-media play` sent to the sound; libpam-wrapper
    # (with its pam_matrix module): the password check against a test account; openbox, wmctrl:
    # the locked saver attacked through a real window manager.
    test) packages="$packages cmake make g++ pkg-config libgtest-dev libgmock-dev ffmpeg xvfb x11-apps x11-utils imagemagick xdotool xfonts-base xscreensaver sox libpam-wrapper openbox wmctrl" ;;
    # sway (its headless backend), grim (screenshots), wtype (typed keys), jq (sway's list of
    # windows): the saver on a Wayland compositor without X.
    wayland) packages="$packages sway grim wtype jq" ;;
    # wine, wine64: the Windows files run on a virtual X screen; wine32 of the i386
    # architecture (below) runs the 32-bit ones.
    wine) packages="$packages wine wine64" wine32=yes ;;
    # The Debian package's build (dpkg-buildpackage and debhelper's dh, as any user: the package
    # needs no root to build, so no fakeroot either) and its check (lintian).
    deb) packages="$packages build-essential debhelper dpkg-dev lintian" ;;
    # MinGW-w64's compilers, linkers and resource compiler (windres), with the Windows headers
    # and import libraries: the Windows files for 32-bit (i686) and 64-bit (x86_64) Windows.
    windows) packages="$packages cmake make g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64" ;;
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

# wine32:i386 needs the i386 architecture, which root adds where it is missing. A mirror that
# serves no i386 packages leaves the 32-bit Windows files unrun (their tests say so): no failure.
i386_line=""
if [ -n "$wine32" ] &&
    ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q ' installed$'; then
    i386_line="apt-get install -y -q --no-install-recommends wine32:i386"
    dpkg --print-foreign-architectures 2>/dev/null | grep -qx i386 ||
        i386_line="dpkg --add-architecture i386 && apt-get update -q && $i386_line"
fi

[ -z "$missing" ] && [ -z "$i386_line" ] && exit 0

# The packages only recommended are left out: nothing here needs them.
install="apt-get install -y -q --no-install-recommends$missing"
if [ "$(id -u)" -eq 0 ]; then
    echo "Installing missing packages:$missing${i386_line:+ wine32:i386}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    # shellcheck disable=SC2086
    [ -z "$missing" ] || $install
    if [ -n "$i386_line" ]; then
        added=""
        if ! dpkg --print-foreign-architectures | grep -qx i386; then
            dpkg --add-architecture i386
            added=yes
            apt-get update -q || true
        fi
        if ! apt-get install -y -q --no-install-recommends wine32:i386; then
            echo "deps.sh: wine32:i386 could not be installed (does the mirror serve i386?);" \
                "the 32-bit Windows files will not be run under Wine"
            # An architecture that the mirror does not serve would fail every later update.
            [ -z "$added" ] || dpkg --remove-architecture i386 || true
        fi
    fi
else
    if [ -n "$missing" ]; then
        echo "Pyxle needs these Debian packages, which are not installed:$missing" >&2
        echo "Install them as root with:" >&2
        echo "    apt-get update -q && $install" >&2
    fi
    if [ -n "$i386_line" ]; then
        echo "wine32:i386 runs the 32-bit Windows files under Wine; install it as root with:" >&2
        echo "    $i386_line" >&2
    fi
    [ -z "$missing" ] || exit 1
fi
