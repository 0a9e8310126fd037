#!/bin/sh
# Starts the screen saver full screen on the current display (make run builds it first).
# A key press, a click or a mouse move ends it; without a display pyxle says so and ends
# with status 1.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
pyxle=$here/build/bin/pyxle
if [ ! -x "$pyxle" ]; then
    echo "run.sh: $pyxle is not built; 'make run' builds and starts it." >&2
    exit 1
fi
exec "$pyxle" /s
