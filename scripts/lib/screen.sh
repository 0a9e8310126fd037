# shellcheck shell=sh
# Sourced by the tests and benches that run the real programs under Xvfb: their windows,
# screenshots and picture comparisons, with the checks (checks.sh) and the session (xvfb.sh)
# they need. Expects `here` (the source tree's root); the screenshots go to `out`, notes to
# `work` (as begin sets them).
#   shows NAME / window_id NAME [SECONDS]   a window on screen, now / waited for
#   geometry_of ID / area_of ID             where a window's inside is
#   shot NAME [GEOMETRY]                    the screen (or a part) as OUT_DIR/NAME.png
#   tiles_with_colour, brightest_outside, pixels_differing, sprites_moving, sprites_shown
[ -z "${_lib_screen:-}" ] || return 0
_lib_screen=1
. "$here/scripts/lib/checks.sh"
. "$here/scripts/lib/xvfb.sh"

# shows NAME: a window titled NAME is viewable now (xwininfo's notes on it in $work/xwininfo).
shows() {
    xwininfo -name "$1" >"$work/xwininfo" 2>/dev/null &&
        grep -q 'Map State: IsViewable' "$work/xwininfo"
}

# window_id NAME [SECONDS]: the id (hex) of the viewable window titled NAME, waiting up to
# SECONDS (5) for it.
window_id() {
    wait_until "${2:-5}" shows "$1" || return 1
    awk '/Window id:/ { print $4; exit }' "$work/xwininfo"
}

# geometry_of ID: "X Y WIDTH HEIGHT" of a window's inside on the screen (xwininfo places a
# window by the outer corner of its border).
geometry_of() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { x = $NF }
        /Absolute upper-left Y:/ { y = $NF }
        /Width:/ { w = $NF }
        /Height:/ { h = $NF }
        /Border width:/ { b = $NF }
        END { print x + b, y + b, w, h }'
}

# area_of ID: a window's inside on the screen as WIDTHxHEIGHT+X+Y.
area_of() {
    geometry_of "$1" | awk '{ print $3 "x" $4 "+" $1 "+" $2 }'
}

# shot NAME [GEOMETRY]: the screen (or its part WIDTHxHEIGHT+X+Y) as OUT_DIR/NAME.png.
shot() {
    # shellcheck disable=SC2086
    xwd -root -silent >"$work/shot.xwd" &&
        convert "xwd:$work/shot.xwd" ${2:+-crop $2 +repage} "png:$out/$1.png"
}

# tiles_with_colour PNG [GEOMETRY]: how many of a 4x4 grid of tiles (of GEOMETRY, default the
# whole picture) hold a pixel that is not black.
tiles_with_colour() {
    _crop=${2:+-crop $2 +repage}
    # shellcheck disable=SC2086
    convert "$1" $_crop -crop 4x4@ +repage -format '%[fx:maxima]\n' info: |
        awk '$1 > 0 { n++ } END { print n + 0 }'
}

# brightest_outside PNG X Y WIDTH HEIGHT: the brightest channel value (0..1) outside a rectangle.
brightest_outside() {
    convert "$1" -fill black -draw "rectangle $2,$3 $(($2 + $4 - 1)),$(($3 + $5 - 1))" \
        -format '%[fx:maxima]' info:
}

# pixels_differing A B [GEOMETRY]: how many pixels differ between pictures A and B (within
# GEOMETRY, default the whole pictures).
pixels_differing() {
    if [ -n "${3:-}" ]; then
        convert "$1" -crop "$3" +repage "$work/a.png"
        convert "$2" -crop "$3" +repage "$work/b.png"
        set -- "$work/a.png" "$work/b.png"
    fi
    compare -metric AE "$1" "$2" null: 2>&1 | awk '{ printf "%d\n", $1 }'
}

# sprites_moving NAME [WHEN]: two shots of the screen 0.5 s apart (NAME_1 and NAME_2); passes
# when they show colour in at least 3 of 16 tiles and more than 1000 pixels changed between
# them. WHEN, if given, ends each message.
sprites_moving() {
    sprites_shown shot screen "$1" "${2:-}"
}

# sprites_shown SHOOT WHAT NAME [WHEN]: sprites_moving with the pictures taken by `SHOOT NAME_1`
# and `SHOOT NAME_2` (shot, or sway.sh's wl_shot), WHAT naming them in the messages.
sprites_shown() {
    _when=${4:+ $4}
    "$1" "$3_1"
    sleep 0.5
    "$1" "$3_2"
    _tiles=$(tiles_with_colour "$out/$3_1.png")
    [ "$_tiles" -ge 3 ] && pass "sprites in $_tiles of 16 tiles of the $2$_when" ||
        fail "colour in only $_tiles of 16 tiles of the $2$_when"
    _moved=$(pixels_differing "$out/$3_1.png" "$out/$3_2.png")
    [ "$_moved" -gt 1000 ] && pass "the sprites move ($_moved pixels changed in 0.5 s)$_when" ||
        fail "only $_moved pixels changed in 0.5 s$_when"
}
