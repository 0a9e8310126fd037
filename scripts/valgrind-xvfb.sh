#!/bin/sh
# The real programs on a virtual X screen, driven through what a user does, for
# scripts/valgrind-tests.sh: the saver full screen until the mouse moves, the configuration
# dialog with its About box until Escape, the player until a key. Nothing is measured or
# compared here (the integration tests do that); only that each program ends when told, so
# that valgrind's report of it is complete. Slow programs are waited for generously.
#   valgrind-xvfb.sh BIN_DIR OUT_DIR    (BIN_DIR: pyxle and pyxle-play as valgrind stand-ins)
# Exits 77 (skipped) when Xvfb or the X tools are missing.
set -u
# Absolute, since the player runs from the examples folder.
bin=$(cd "$1" && pwd)
outDir=$2
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/lib/screen.sh"
. "$here/scripts/lib/saver.sh"
require_tools Xvfb xwininfo xdotool

begin "$outDir"
use_settings "$work/config"
slow=120 # seconds for a window to show or a program to end under valgrind

# ends PID LABEL: the program ends within the time allowed, with status 0; else it is ended.
ends() {
    if finished "$1" "$slow"; then
        [ "$status" -eq 0 ] && pass "$2 ends with status 0" || fail "$2 ended with status $status"
    else
        fail "$2 did not end within $slow s"
        kill -TERM "$1" 2>/dev/null
        finished "$1" 10 || kill -KILL "$1" 2>/dev/null
    fi
}

# --- The saver full screen, a few seconds of frames, then a large mouse move.
start saver "$bin/pyxle" /s
if window_id "Screen Saver" "$slow" >/dev/null; then
    sleep 5
    xdotool mousemove 960 540
    sleep 2
    xdotool mousemove_relative 40 0
    ends "$saver" "the saver"
else
    fail "no saver window within $slow s"
    kill -TERM "$saver"
fi

# --- The configuration dialog, its About box, then Escape on both.
start dialog "$bin/pyxle" /c
if id=$(window_id "Pyxle Options" "$slow"); then
    sleep 3
    xdotool windowfocus "$id"
    sleep 1
    # Alt+A opens the menu, Enter picks its About.
    xdotool key alt+a
    sleep 2
    xdotool key Return
    if about=$(window_id "Pyxle Screen Saver" "$slow"); then
        sleep 3
        xdotool windowfocus "$about"
        sleep 1
        xdotool key Escape
        sleep 3
    else
        fail "no About box within $slow s"
    fi
    xdotool windowfocus "$id"
    sleep 1
    xdotool key Escape
    ends "$dialog" "the configuration dialog"
else
    fail "no configuration dialog within $slow s"
    kill -TERM "$dialog"
fi

# --- The player with a script, a render-parameter file and a sound, until a key.
for run in "planet.flc --script bounce.script" "--render bouncing-ball.txt" \
    "planet.flc --script sound.script" \
    "planet.flc planet.flc --script left.script --script right.script"; do
    # shellcheck disable=SC2086
    (cd "$here/examples" && exec "$bin/pyxle-play" $run) >>"$work/children.log" 2>&1 &
    player=$!
    track "$player"
    title="pyxle-play: ${run%% *}"
    [ "${run%% *}" = "--render" ] && title="pyxle-play: bouncing-ball.txt"
    if id=$(window_id "$title" "$slow"); then
        sleep 5
        xdotool mousemove --window "$id" 20 20 key space
        ends "$player" "pyxle-play $run"
    else
        fail "no player window for '$run' within $slow s"
        kill -TERM "$player"
    fi
done

report "The programs' output:" "$work/children.log"
