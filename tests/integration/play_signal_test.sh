#!/bin/sh
# The real pyxle-play program ended with SIGTERM at many moments, many players at once; each
# run must end within 5 s of its last signal with its expected status:
#   - headless (SDL's offscreen driver, as scripts/real-files.sh runs it): a picture (status
#     0) and a file that is no picture (status 1), each signalled right at its start, at
#     moments spread over its start-up, and by trains of signals 10 ms apart from a moment on;
#   - on a virtual X screen (Xvfb), where a report shows as a box: the same, and the file that
#     is no picture signalled while its box shows (status 1).
# A signal that comes before the player has taken the signals over ends it as a signal does by
# default (status 143). The Xvfb part is left out where Xvfb, xwininfo or the X fonts are
# missing.
# Usage: play_signal_test.sh PYXLE_PLAY EXAMPLES_DIR OUT_DIR
set -u
play=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
examples=$(cd "$2" && pwd)
out=$3
here=$(cd "$(dirname "$0")/../.." && pwd)

. "$here/scripts/lib/screen.sh"
. "$here/scripts/lib/saver.sh"
with_x=yes
for tool in Xvfb xwininfo; do command -v "$tool" >/dev/null 2>&1 || with_x="no ($tool is missing)"; done
[ -d /usr/share/fonts/X11/misc ] || with_x="no (the X fonts are missing)"
if [ "$with_x" = yes ]; then
    begin "$out"
else
    mkdir -p "$out"
    session
fi
suppress_library_leaks
export SDL_AUDIODRIVER=dummy
printf 'not a picture\n' >"$work/nothing.flc"

# The moments after a start that a signal comes at, in seconds (0: right after the fork); from
# those with a + on, one every 10 ms until the run ends.
moments="0 0.002 0.005 0.01 0.02 0.03 0.05 0.08 0.12 0.2 0.3 0.5 0+ 0.01+ 0.02+ 0.04+"

# launch NAME WHEN FILE: a player on FILE, signalled at the moment WHEN after its start. Its
# pid goes to $work/NAME.pid, its exit status to $work/NAME.status once it ends.
launch() {
    (
        "$play" "$3" >"$work/$1.out" 2>"$work/$1.err" &
        p=$!
        echo "$p" >"$work/$1.pid"
        when=${2%+}
        [ "$when" = 0 ] || sleep "$when"
        kill -TERM "$p"
        if [ "$when" != "$2" ]; then
            while running "$p"; do
                sleep 0.01
                kill -TERM "$p" 2>/dev/null
            done
        fi
        s=0
        wait "$p" || s=$?
        echo "$s" >"$work/$1.status"
    ) 2>>"$work/shells.log" &
    track $!
}

# end_hung PID: a run that did not end, and what it started (a box's process).
end_hung() {
    pkill -KILL -P "$1" 2>/dev/null
    kill -KILL "$1" 2>/dev/null
}

# judge NAME ALLOWED WHAT: NAME's run ended with one of the statuses ALLOWED (a list).
judge() {
    read -r s <"$work/$1.status"
    case " $2 " in
    *" $s "*) return 0 ;;
    esac
    fail "$3 ended with status $s, not one of $2: $(cat "$work/$1.err")"
    return 1
}

# round LABEL: every file at every moment, all at once; each run must end within 5 s of the
# last moment.
round() {
    names=""
    for file in "$examples/planet.flc" "$work/nothing.flc"; do
        for when in $moments; do
            name=$1_$(basename "$file")_$when
            launch "$name" "$when" "$file"
            names="$names $name"
        done
    done
    tries=0
    hung=""
    for name in $names; do
        while [ ! -s "$work/$name.status" ] && [ "$tries" -lt 110 ]; do
            tries=$((tries + 1))
            sleep 0.05
        done
        if [ ! -s "$work/$name.status" ]; then
            hung="$hung $name"
            end_hung "$(cat "$work/$name.pid")"
        fi
    done
    wrong=0
    for name in $names; do
        case " $hung " in *" $name "*) continue ;; esac
        case "$name" in
        *nothing.flc*) judge "$name" "1 143" "$1: $name" || wrong=$((wrong + 1)) ;;
        *) judge "$name" "0 143" "$1: $name" || wrong=$((wrong + 1)) ;;
        esac
    done
    [ -z "$hung" ] && pass "$1: every run ends on SIGTERM within 5 s" ||
        fail "$1: still running 5 s after SIGTERM:$hung"
    [ "$wrong" -eq 0 ] && pass "$1: every run ends with its status"
}

(
    unset DISPLAY WAYLAND_DISPLAY
    export SDL_VIDEODRIVER=offscreen
    round headless
    exit "$failures"
) || failures=$((failures + $?))

if [ "$with_x" = yes ]; then
    # A report in a box: the signal ends the box, and the run ends as the box's answer would.
    "$play" "$work/nothing.flc" >"$work/box.out" 2>"$work/box.err" &
    child=$!
    track "$child"
    if window_id mImageFlic 10 >/dev/null; then
        kill -TERM "$child"
        if finished "$child" 5; then
            [ "$status" -eq 1 ] && pass "box: SIGTERM while it shows ends the run with status 1" ||
                fail "box: SIGTERM while it shows ended the run with status $status"
        else
            fail "box: still running 5 s after SIGTERM while it shows"
            end_hung "$child"
        fi
    else
        fail "box: no box captioned mImageFlic within 10 s"
    fi
    round xvfb
else
    echo "SKIPPED: the Xvfb part: $with_x"
fi

report
