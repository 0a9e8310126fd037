#!/bin/sh
# Starts the screen saver full screen on the current display (make run builds it first).
# A key press, a click or a mouse move ends it.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
pyxle=$here/build/bin/pyxle
if [ ! -x "$pyxle" ]; then
    echo "run.sh: $pyxle is not built; 'make run' builds and starts it." >&2
    exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: there is no display to show the saver on (DISPLAY is not set)." >&2
    echo "Run 'make run' from a desktop session, or see it on a virtual screen with" >&2
    echo "'make test' (the saver_xvfb test saves screenshots in build/saver_xvfb/)." >&2
    exit 1
fi
exec "$pyxle" /s
