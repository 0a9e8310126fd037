#!/bin/sh
# The real pyxle-play program on a virtual 1920x1080 X screen (Xvfb), with the example scripts:
#   - a picture without a script: a 640x480 window titled after it, the frames turn; a key
#     ends it with status 0;
#   - bounce.script: the picture moves over the stage;
#   - left.script and right.script: the left sprite comes and backs off, the right one is
#     pushed away and comes back;
#   - frames.script and sound.script run and end with status 0 at a key, reporting nothing,
#     and the chime of sound.script reaches the sound output (SDL's disk driver, sox);
#   - a script with a jump to a missing label: the report shows as a box and on stderr, and
#     the player ends with status 1 once the box is closed;
#   - bouncing-ball.txt: the frames that render parameters cut from a sprite sheet turn;
#   - a BMP and a PCX picture show side by side, reporting nothing;
#   - a file that is no picture: reported the same way, status 1; SIGTERM ends a run with 0.
# Screenshots go to OUT_DIR as PNG. Exits 77 (skipped) when Xvfb, the X tools or the X fonts
# (which SDL's message boxes are drawn with) are missing.
# Usage: play_xvfb_test.sh PYXLE_PLAY EXAMPLES_DIR OUT_DIR
set -u
play=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
examples=$(cd "$2" && pwd)
out=$3
here=$(cd "$(dirname "$0")/../.." && pwd)

. "$here/scripts/lib/screen.sh"
. "$here/scripts/lib/saver.sh"
require_tools Xvfb xwd xwininfo xdotool convert compare
if [ ! -d /usr/share/fonts/X11/misc ]; then
    echo "SKIPPED: no X fonts for the message boxes (scripts/deps.sh test installs xfonts-base)"
    exit 77
fi

begin "$out"
suppress_library_leaks

# run_player ARGS...: pyxle-play in the examples folder, its pid in `child`, stderr in $work/err.
run_player() {
    (cd "$examples" && exec "$play" "$@") >"$work/out" 2>"$work/err" &
    child=$!
    track "$child"
}

# box_of PNG: "LEFT TOP RIGHT BOTTOM" of what is not black in it, or "none".
box_of() {
    convert "$1" -fuzz 4% -format '%@' info: 2>/dev/null |
        awk -F'[x+]' '$1 > 1 && $2 > 1 { print $3, $4, $3 + $1, $4 + $2; next } { print "none" }'
}

# ends_at_a_key ID LABEL: a key in the window ends the run with status 0.
ends_at_a_key() {
    xdotool mousemove --window "$1" 20 20 key space
    ended_by "$child" "$2: a key" it
}

# quiet LABEL: the player reported nothing (SDL's own notes on stderr aside).
quiet() {
    grep -q '^pyxle-play' "$work/err" && fail "$1: it reported: $(cat "$work/err")" ||
        pass "$1: no reports"
}

# frames_turn NAME AREA PIXELS PAUSE: shots of AREA as NAME_2 until more than PIXELS pixels
# differ from NAME_1, a few tries apart (on a busy machine a frame may come late); leaves the
# count in $turned. The first pause is PAUSE seconds, each next one 70 ms longer, so that the
# shots never fall into step with an animation that comes back to the first shot's frame.
frames_turn() {
    turned=0 _tries=0
    while [ "$turned" -le "$3" ] && [ "$_tries" -lt 5 ]; do
        sleep "$(awk -v p="$4" -v t="$_tries" 'BEGIN { print p + 0.07 * t }')"
        shot "$1_2" "$2"
        turned=$(pixels_differing "$out/$1_1.png" "$out/$1_2.png")
        _tries=$((_tries + 1))
    done
}

# --- A picture without a script.
run_player planet.flc
if id=$(window_id "pyxle-play: planet.flc"); then
    area=$(area_of "$id")
    case "$area" in 640x480+*) pass "a 640x480 stage window" ;; *) fail "the window is $area" ;; esac
    sleep 0.5
    shot play_frames_1 "$area"
    box=$(box_of "$out/play_frames_1.png")
    [ "$box" != none ] && pass "the picture shows at $box" || fail "the stage is black"
    frames_turn play_frames "$area" 100 0.3
    [ "$turned" -gt 100 ] && pass "its frames turn ($turned pixels changed)" ||
        fail "only $turned pixels changed"
    box2=$(box_of "$out/play_frames_2.png")
    [ "$box" = "$box2" ] && pass "without a script it stays in its place" ||
        fail "it moved from $box to $box2"
    ends_at_a_key "$id" "no script"
    quiet "no script"
else
    fail "no window titled 'pyxle-play: planet.flc' within 5 s"
fi

# --- bounce.script: the picture moves.
run_player planet.flc --script bounce.script
if id=$(window_id "pyxle-play: planet.flc"); then
    area=$(area_of "$id")
    sleep 0.6
    shot play_bounce_1 "$area"
    moved=0 tries=0
    while [ "$moved" -le 2500 ] && [ "$tries" -lt 5 ]; do
        sleep 0.6
        shot play_bounce_2 "$area"
        # shellcheck disable=SC2046
        set -- $(box_of "$out/play_bounce_1.png") $(box_of "$out/play_bounce_2.png")
        [ $# -eq 8 ] && moved=$((($5 - $1) * ($5 - $1) + ($6 - $2) * ($6 - $2)))
        tries=$((tries + 1))
    done
    if [ $# -eq 8 ]; then
        [ "$moved" -gt 2500 ] && pass "bounce: the picture moved from $1,$2 to $5,$6" ||
            fail "bounce: the picture went only from $1,$2 to $5,$6"
    else
        fail "bounce: the picture is not on the stage ($*)"
    fi
    ends_at_a_key "$id" "bounce"
    quiet "bounce"
else
    fail "bounce: no window within 5 s"
fi

# --- left.script and right.script: they react to each other's hits.
run_player planet.flc planet.flc --script left.script --script right.script
if id=$(window_id "pyxle-play: planet.flc"); then
    area=$(area_of "$id")
    lefts="" rights=""
    i=0
    while [ "$i" -lt 24 ]; do
        shot "play_hits_$i" "$area"
        # shellcheck disable=SC2046
        set -- $(box_of "$out/play_hits_$i.png")
        lefts="$lefts ${1:-x}"
        rights="$rights ${3:-x}"
        i=$((i + 1))
        sleep 0.12
    done
    echo "left edges:$lefts"
    echo "right edges:$rights"
    # The left one came forward and went back; the right one was pushed out and came back.
    echo "$lefts" | awk '{ for (i = 2; i <= NF; i++) { if ($i > $(i-1)) up = 1; if (up && $i < $(i-1)) back = 1 } } END { exit !(up && back) }' &&
        pass "hits: the left sprite came and backed off" ||
        fail "hits: the left sprite did not come and back off"
    echo "$rights" | awk '{ lo = $1; hi = $1; for (i = 2; i <= NF; i++) { if ($i > hi) hi = $i; if ($i < lo) lo = $i } } END { exit !(hi - lo >= 40) }' &&
        pass "hits: the right sprite was pushed away" ||
        fail "hits: the right sprite was not pushed away"
    ends_at_a_key "$id" "hits"
    quiet "hits"
else
    fail "hits: no window within 5 s"
fi

# --- frames.script runs; sound.script plays its chime (to SDL's disk audio driver, which
# writes the samples to a file) on frame 6, every 12 frames of 60 ms.
for script in frames sound; do
    if [ "$script" = sound ]; then
        SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw"
        export SDL_AUDIODRIVER SDL_DISKAUDIOFILE
    fi
    run_player planet.flc --script "$script.script"
    unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE
    if id=$(window_id "pyxle-play: planet.flc"); then
        sleep 1.2
        shot "play_$script" "$(area_of "$id")"
        [ "$(box_of "$out/play_$script.png")" != none ] && pass "$script: the picture shows" ||
            fail "$script: the stage is black"
        ends_at_a_key "$id" "$script"
        quiet "$script"
    else
        fail "$script: no window within 5 s"
    fi
done
if command -v sox >/dev/null 2>&1; then
    # The chime: 22050 Hz, 8 bits, one channel, peaks above 0.7 of full scale.
    loudest=$(sox -t raw -r 22050 -c 1 -b 8 -e unsigned "$work/sound.raw" -n stat 2>&1 |
        awk '/Maximum amplitude/ { print $3 }')
    echo "$loudest" | awk '{ exit !($1 > 0.5) }' &&
        pass "sound: the chime reached the sound output (peak $loudest)" ||
        fail "sound: the sound output got no chime (peak '$loudest')"
else
    echo "skipped: the chime's loudness (sox is not installed)"
fi

# --- bouncing-ball.txt: render parameters cut a sprite sheet into frames that turn.
run_player --render bouncing-ball.txt
if id=$(window_id "pyxle-play: bouncing-ball.txt"); then
    area=$(area_of "$id")
    sleep 0.5
    shot play_render_1 "$area"
    box=$(box_of "$out/play_render_1.png")
    [ "$box" != none ] && pass "render: the ball shows at $box" || fail "render: the stage is black"
    frames_turn play_render "$area" 50 0.2
    [ "$turned" -gt 50 ] && pass "render: its frames turn ($turned pixels changed)" ||
        fail "render: only $turned pixels changed"
    ends_at_a_key "$id" "render"
    quiet "render"
else
    fail "render: no window titled 'pyxle-play: bouncing-ball.txt' within 5 s"
fi

# --- A script that cannot be compiled, and a file that is no picture: a box and stderr.
printf 'ADVANCEFRAME\nGOTO 9\n' >"$work/bad.script"
for case in script picture; do
    if [ "$case" = script ]; then
        run_player planet.flc --script "$work/bad.script"
        caption=mSprite want="mSprite: Label doesn't exist:9"
    else
        run_player bounce.script
        caption=mImageBitmap want="File type error:SCR"
    fi
    if box=$(window_id "$caption"); then
        pass "bad $case: the report shows in a box captioned $caption"
        sleep 0.5
        shot "play_box_$case" "$(area_of "$box")"
        # Sent to the box itself: without a window manager nothing gives it the focus.
        xdotool key --window "$box" Return
    else
        fail "bad $case: no box captioned $caption"
    fi
    if finished "$child" 5; then
        [ "$status" -eq 1 ] && pass "bad $case: status 1" || fail "bad $case: status $status"
        grep -q "$want" "$work/err" && pass "bad $case: stderr says '$want'" ||
            fail "bad $case: stderr says '$(cat "$work/err")'"
    else
        fail "bad $case: still running 5 s after the box was answered"
    fi
done

# --- Still pictures: a BMP and a PCX (ImageMagick's rose) show beside each other, and the
# player reports nothing (their readers neither open twice wrongly nor are asked for what they
# cannot do).
convert rose: -colors 200 -type palette "PCX:$work/rose.pcx"
run_player ball-sheet.bmp "$work/rose.pcx"
if id=$(window_id "pyxle-play: ball-sheet.bmp"); then
    sleep 0.5
    shot play_stills "$(area_of "$id")"
    tiles=$(tiles_with_colour "$out/play_stills.png")
    [ "$tiles" -ge 3 ] && pass "stills: both pictures show ($tiles tiles of 16 not black)" ||
        fail "stills: only $tiles tiles of 16 are not black"
    ends_at_a_key "$id" "stills"
    quiet "stills"
else
    fail "stills: no window within 5 s"
fi

# --- SIGTERM.
run_player planet.flc
if window_id "pyxle-play: planet.flc" >/dev/null; then
    ends_on_sigterm "$child"
else
    fail "SIGTERM case: no window within 5 s"
fi

report
