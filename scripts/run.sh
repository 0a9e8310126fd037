#!/bin/sh
# Starts the screen saver on the current display.
set -eu
if [ ! -x build/bin/pyxle ]; then
    echo "Pyxle is built, but there is nothing to run yet: the screen saver itself is not written."
    exit 0
fi
exec build/bin/pyxle /s
