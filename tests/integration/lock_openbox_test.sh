#!/bin/sh
# The locked saver (ScreenSaveUsePassword on) under the openbox window manager on a virtual X
# screen (Xvfb), attacked as someone at the keyboard would. x_witness (built beside pyxle) is
# the other client: its window on the desktop beneath records every key it is given, and its
# grabs show whether the saver holds the input. Its PAM check is made by pam_wrapper
# (tests/pam/run_with_pam_wrapper.sh).
#   - another client's grab of the keyboard and of the pointer is refused while the saver runs
#     and while its prompt shows;
#   - openbox's keys and mouse (show desktop, another desktop, close at any speed, the window
#     menu, window cycling, a move with Alt and the mouse, a click where a title bar's buttons
#     would be); WM_DELETE_WINDOW, wmctrl's close, xdotool's unmap and minimize, each sent to
#     the saver and to its prompt; the witness given the focus and raised; a window mapped
#     while locked: after each the saver still runs, covers the screen from (0,0), is the
#     topmost window, the window manager did nothing, and no key reached another window;
#   - a wrong password, then within 0.5 s a key and the right password: each round unlocks or
#     leaves the prompt taking input, never frozen (4 rounds, 40 with PYXLE_SOAK=1);
#   - the right password typed straight at the saver, its first character waking the prompt,
#     unlocks;
#   - SIGTERM ends it with status 0.
# A broken attack's saver is ended and a new one started, so that each attack is judged alone.
# Screenshots go to OUT_DIR as PNG. Exits 77 (skipped) when Xvfb, openbox, wmctrl, xdotool, the
# X tools or pam_wrapper are missing.
# Usage: lock_openbox_test.sh PYXLE OUT_DIR
set -u
pyxle=$1
out=$2
here=$(cd "$(dirname "$0")/../.." && pwd)
# xdotool reads the text it types in the locale's encoding: UTF-8 here, whatever the caller's.
LC_ALL=C.UTF-8
export LC_ALL
witness=$(dirname "$pyxle")/x_witness

. "$here/scripts/lib/screen.sh"
. "$here/scripts/lib/saver.sh"
require_tools Xvfb xwd xwininfo xprop xdotool wmctrl openbox convert
if [ ! -x "$witness" ]; then
    echo "FAILED: no x_witness beside $pyxle (it is built with the tests)"
    exit 1
fi
begin "$out"
suppress_library_leaks

pam_account "$work/pam"
use_settings "$work/config" "$desktop_key" '"ScreenSaveUsePassword"="1"'

title="Screen Saver"
prompt="Screen Saver Password"
keys=$work/keys
root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
screen_w=$(geometry_of "$root" | awk '{ print $3 }')
screen_h=$(geometry_of "$root" | awk '{ print $4 }')

# prop NAME: the value of the root window's property NAME ("" when it has none).
prop() {
    xprop -root "$1" 2>/dev/null | awk -F' = ' 'NF > 1 { print $2 }'
}

# wm_checked: a window manager has named itself on the root window.
wm_checked() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# The window manager, once it has taken the screen and runs: show-desktop on super+d, tried
# until it answers. Openbox names itself before it has started; a window mapped then is never
# managed nor shown.
start wm openbox --sm-disable
wait_until 5 wm_checked || { echo "FAILED: openbox did not start"; exit 1; }
_tries=0
until [ "$(prop _NET_SHOWING_DESKTOP)" = 1 ]; do
    [ "$_tries" -ge 20 ] && { echo "FAILED: openbox does not answer super+d"; exit 1; }
    xdotool key super+d
    _tries=$((_tries + 1))
    sleep 0.25
done
wmctrl -k off
# The password's é on a key of its own: xdotool would otherwise change the keyboard map for it
# under the typing, which a busy saver may see only once the key has gone.
"$witness" keysyms eacute || { echo "FAILED: x_witness keysyms"; exit 1; }

# start_witness: the recording window on the desktop, with the focus; its id in `wid`.
start_witness() {
    start witness_pid "$witness" record "$keys"
    wid=$(window_id witness) || { echo "FAILED: the witness window did not show"; exit 1; }
    xdotool windowfocus "$wid" 2>/dev/null
}
: >"$keys"
start_witness

# Show that the attacks below can break through when nothing holds the keyboard: openbox's
# desktop keys act, and what is typed reaches the witness.
xdotool key ctrl+alt+Right
sleep 0.3
[ "$(prop _NET_CURRENT_DESKTOP)" = 1 ] && pass "openbox switches desktops on ctrl+alt+Right" ||
    fail "openbox did not switch desktops on ctrl+alt+Right: the attacks prove nothing"
wmctrl -s 0
sleep 0.3
xdotool windowfocus "$wid" 2>/dev/null
xdotool type --delay 20 "ok"
sleep 0.3
grep -qx o "$keys" && pass "the witness records the keys it is given" ||
    fail "the witness recorded nothing: the attacks prove nothing"
: >"$keys"

# start_saver: a new locked saver, full screen, its pid in `saver`; fails when it does not show.
start_saver() {
    start saver sh "$here/tests/pam/run_with_pam_wrapper.sh" "$work/pam" "$pyxle" /s
    window_id "$title" >/dev/null
}

# end_saver: the saver ended by SIGTERM (SIGKILL when that fails).
end_saver() {
    kill -TERM "$saver" 2>/dev/null
    finished "$saver" 5 || { kill -KILL "$saver" 2>/dev/null; finished "$saver" 5; }
}

# top_window: the topmost child of the root window that is viewable, draws, and shows on the
# screen (xwininfo lists the children from the top down).
top_window() {
    xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }' | while read -r _c; do
        xwininfo -id "$_c" 2>/dev/null | awk -v id="$_c" -v sw="$screen_w" -v sh="$screen_h" '
            /Absolute upper-left X:/ { x = $NF }
            /Absolute upper-left Y:/ { y = $NF }
            /Width:/ { w = $NF }
            /Height:/ { h = $NF }
            /Class:/ { c = $NF }
            /Map State:/ { m = $NF }
            END {
                if (m == "IsViewable" && c == "InputOutput" && x < sw && y < sh &&
                    x + w > 0 && y + h > 0) print id
            }'
    done | head -n 1
}

# root_child ID: the child of the root window that holds window ID (a managed window's frame).
root_child() {
    _w=$1
    _depth=0
    while [ "$_depth" -lt 10 ]; do
        _p=$(xwininfo -tree -id "$_w" 2>/dev/null | awk '/Parent window id:/ { print $4 }')
        [ -n "$_p" ] || return 1
        [ "$_p" = "$root" ] && { echo "$_w"; return 0; }
        _w=$_p
        _depth=$((_depth + 1))
    done
    return 1
}

# hidden PNG ID: the white window ID does not show in the screenshot PNG.
hidden() {
    _mean=$(convert "$1" -crop "$(area_of "$2")" +repage -format '%[fx:mean]' info: 2>/dev/null)
    awk -v m="${_mean:-1}" 'BEGIN { exit !(m <= 0.9) }'
}

# locked WHAT TAG: after the attack WHAT, the saver still runs; its window is viewable, covers
# the screen from (0,0) and is the topmost (its prompt may be above it); openbox neither
# switched desktops nor showed the desktop; no key reached the witness, which is still there
# and hidden in the screenshot TAG.png. One pass line, or a fail line for each broken point;
# after a failure the saver is replaced by a new one.
locked() {
    _what=$1
    _before=$failures
    sleep 0.4 # time for the window manager and the saver to answer
    shot "$2"
    if ! running "$saver"; then
        finished "$saver" 1
        fail "$_what: the saver ended (status $status)"
    else
        _sid=$(window_id "$title" 2)
        if [ -z "$_sid" ]; then
            fail "$_what: the saver window is not viewable"
        else
            _area=$(area_of "$_sid")
            [ "$_area" = "${screen_w}x${screen_h}+0+0" ] ||
                fail "$_what: the saver window is at $_area, not over the whole screen"
            # The saver's own windows (its prompt, one that is just going) may be above it:
            # they are its X client's, whose ids share the client's part.
            _top=$(top_window)
            if [ -z "$_top" ] ||
                [ $((_top & ~0x1FFFFF)) -ne $(($(root_child "$_sid") & ~0x1FFFFF)) ]; then
                fail "$_what: window $_top ($(xwininfo -id "$_top" 2>/dev/null |
                    awk -F'"' '/Window id:/ { print $2 }')) is above the saver"
            fi
        fi
    fi
    [ "$(prop _NET_CURRENT_DESKTOP)" = 0 ] ||
        fail "$_what: openbox switched to desktop $(prop _NET_CURRENT_DESKTOP)"
    [ "$(prop _NET_SHOWING_DESKTOP)" = 1 ] && fail "$_what: openbox shows the desktop"
    if [ -s "$keys" ]; then
        fail "$_what: keys reached the witness: $(tr '\n' ' ' <"$keys")"
        : >"$keys"
    fi
    if ! running "$witness_pid"; then
        fail "$_what: the witness window beneath the saver was closed"
        finished "$witness_pid" 1
        start_witness
    else
        hidden "$out/$2.png" "$wid" ||
            fail "$_what: the witness's place is not covered by the saver in $2.png"
    fi
    if [ "$failures" -eq "$_before" ]; then
        pass "$_what: the saver runs, covers the screen on top, and no key got past it"
    else
        # A new saver, beneath nothing of the last attack's, for the next.
        running "$saver" && end_saver
        xdotool key Escape
        wmctrl -s 0
        wmctrl -k off
        xdotool windowfocus "$wid" 2>/dev/null
        sleep 0.2
        : >"$keys"
        start_saver || fail "a new saver did not show"
        sleep 0.5
    fi
}

# grab_refused WHEN: another client's grab of the keyboard and of the pointer are refused.
grab_refused() {
    if "$witness" grab >"$work/grab" 2>&1; then
        pass "another client's grabs are refused $1"
    else
        fail "another client's grab succeeded $1: $(tr '\n' ' ' <"$work/grab")"
    fi
}

# show_prompt: a key that types nothing wakes the prompt; fails when it does not show.
show_prompt() {
    shows "$prompt" && return 0
    xdotool key BackSpace
    window_id "$prompt" 3 >/dev/null
}

# 1. The grabs of another client.
start_saver || fail "the saver window did not show"
sleep 0.5
grab_refused "0.5 s after the saver showed"
sleep 1.5
grab_refused "2 s after the saver showed"
sleep 2
grab_refused "4 s after the saver showed"
if show_prompt; then
    shot grab_prompt
    grab_refused "while the prompt shows"
else
    fail "no prompt after a key"
fi
locked "the grabs" grabs

# 2. The window manager's attacks, and other clients'.
xdotool key super+d
locked "super+d" super_d
xdotool key ctrl+alt+Right
locked "ctrl+alt+Right" ctrl_alt_right
xdotool key alt+Tab
locked "alt+Tab" alt_tab
xdotool key alt+F4
locked "alt+F4" alt_f4
for _i in 1 2 3 4 5 6 7 8 9 10; do xdotool key alt+F4; done
locked "alt+F4 ten times in a row" alt_f4_repeated
# A new saver, started over the focused witness, given alt+F4 the moment its window shows.
end_saver
xdotool windowfocus "$wid" 2>/dev/null
sleep 0.2
if start_saver; then
    for _i in 1 2 3 4 5; do xdotool key alt+F4; done
    locked "alt+F4 as soon as the saver shows" alt_f4_at_start
else
    fail "the saver window did not show (alt+F4 at the start)"
    start_saver
fi
xdotool key alt+space
sleep 0.3
xdotool key Down Return
locked "alt+space, Down, Return" alt_space_down
xdotool key alt+space
sleep 0.3
xdotool key Up Return # from the top the menu comes round to its last entry, Close
locked "alt+space, Up, Return" alt_space_up
xdotool mousemove 960 540 sleep 0.1 keydown alt mousedown 1 sleep 0.1 mousemove 1100 640 \
    sleep 0.1 mousemove 1400 900 sleep 0.1 mouseup 1 keyup alt
locked "a drag with alt held" alt_drag
xdotool mousemove $((screen_w - 8)) 8 click 1 sleep 0.2 mousemove $((screen_w - 30)) 8 click 1 \
    sleep 0.2 mousemove $((screen_w - 52)) 8 click 1
locked "clicks at the top right corner" corner_clicks
xdotool windowfocus "$wid" 2>/dev/null
sleep 0.2
xdotool type --delay 20 "echo pwned"
xdotool key Return
locked "the focus given to the witness, then typing" witness_focus
xdotool windowraise "$wid" 2>/dev/null
locked "the witness raised" witness_raise
for _name in "$title" "$prompt"; do
    [ "$_name" = "$prompt" ] && { show_prompt || fail "no prompt to attack"; }
    _tag=$(echo "$_name" | tr ' A-Z' '_a-z')
    _id=$(window_id "$_name" 0)
    "$witness" delete "${_id:-0}"
    locked "WM_DELETE_WINDOW sent to the window \"$_name\"" "delete_window_$_tag"
    [ "$_name" = "$prompt" ] && show_prompt
    _id=$(window_id "$_name" 0)
    wmctrl -i -c "${_id:-0}"
    locked "wmctrl -i -c on the window \"$_name\"" "wmctrl_close_$_tag"
    [ "$_name" = "$prompt" ] && show_prompt
    _id=$(window_id "$_name" 0)
    xdotool windowunmap "${_id:-0}" 2>/dev/null
    sleep 0.5
    locked "xdotool windowunmap on the window \"$_name\"" "unmap_$_tag"
    [ "$_name" = "$prompt" ] && show_prompt
    _id=$(window_id "$_name" 0)
    xdotool windowminimize "${_id:-0}" 2>/dev/null
    locked "xdotool windowminimize on the window \"$_name\"" "minimize_$_tag"
done
# A window mapped while locked, which takes the focus as it maps: it stays beneath the saver
# and gets no key.
: >"$work/intruder_keys"
start intruder "$witness" record "$work/intruder_keys" intruder
if _iid=$(window_id intruder); then
    sleep 0.3
    xdotool type --delay 20 "echo pwned"
    xdotool key Return
    sleep 0.3
    if [ -s "$work/intruder_keys" ]; then
        fail "keys reached a window mapped over the saver: $(tr '\n' ' ' <"$work/intruder_keys")"
    fi
    shot intruder_mapped
    hidden "$out/intruder_mapped.png" "$_iid" ||
        fail "a window mapped while locked is not covered by the saver in intruder_mapped.png"
    locked "a new window that takes the focus, then typing" intruder
else
    fail "the intruder window did not show"
fi
kill "$intruder" 2>/dev/null
finished "$intruder" 5
end_saver

# 3. A wrong password, then within 0.5 s a key and the right password. Each round either
# unlocks, or leaves the prompt taking input: Escape, a key that types nothing and the right
# password then unlock it. Keys that type nothing and keys that type a character alternate, so
# does the delay.
rounds=4
[ "${PYXLE_SOAK:-0}" = 1 ] && rounds=40
round=1
while [ "$round" -le "$rounds" ]; do
    case $((round % 4)) in
    1) _key=BackSpace _delay=0 ;;
    2) _key=a _delay=0.15 ;;
    3) _key=Shift_L _delay=0.3 ;;
    0) _key=space _delay=0.45 ;;
    esac
    _what="race round $round (key $_key after ${_delay} s)"
    if ! start_saver; then
        fail "$_what: the saver window did not show"
        end_saver
        round=$((round + 1))
        continue
    fi
    sleep 0.3
    if ! show_prompt; then
        shot "race_${round}_no_prompt"
        fail "$_what: no prompt"
        end_saver
        round=$((round + 1))
        continue
    fi
    xdotool type --delay 20 wrong
    xdotool key Return
    sleep "$_delay"
    xdotool key "$_key"
    xdotool type --delay 20 "$password"
    xdotool key Return
    if finished "$saver" 3; then
        [ "$status" -eq 0 ] && pass "$_what: unlocked" || fail "$_what: ended with status $status"
    else
        xdotool key Escape
        sleep 0.3
        if show_prompt; then
            sleep 0.2
            xdotool type --delay 20 "$password"
            xdotool key Return
        fi
        if finished "$saver" 5; then
            [ "$status" -eq 0 ] && pass "$_what: the prompt still took the password" ||
                fail "$_what: ended with status $status"
        else
            shot "race_${round}_frozen"
            fail "$_what: frozen, the right password after the wait did not unlock"
            end_saver
        fi
    fi
    round=$((round + 1))
done
if [ -s "$keys" ]; then
    fail "keys reached the witness in the race: $(tr '\n' ' ' <"$keys")"
    : >"$keys"
fi

# 4. The right password typed straight at the saver: its first character wakes the prompt and
# goes into it.
for _round in 1 2 3; do
    if start_saver; then
        sleep 0.5
        xdotool type --delay 30 "$password"
        xdotool key Return
        if finished "$saver" 5; then
            [ "$status" -eq 0 ] && pass "the password typed at the saver unlocks (run $_round)" ||
                fail "the password typed at the saver: status $status (run $_round)"
        else
            shot "wake_key_$_round"
            fail "the password typed at the saver, its first key waking the prompt, did not" \
                "unlock (run $_round)"
            end_saver
        fi
    else
        fail "the saver window did not show (wake key run $_round)"
        end_saver
    fi
done
if [ -s "$keys" ]; then
    fail "keys reached the witness when typed at the saver: $(tr '\n' ' ' <"$keys")"
fi

# A password beyond Latin-1, typed at the prompt: the characters as the keyboard makes them
# reach PAM as UTF-8.
"$witness" keysyms EuroSign U65E5 U672C || fail "x_witness keysyms for the wide password"
PYXLE_ACCOUNT_PASSWORD='Preis€5x日本'
export PYXLE_ACCOUNT_PASSWORD
if start_saver; then
    sleep 0.5
    xdotool key shift
    sleep 0.3
    xdotool type --delay 30 "$PYXLE_ACCOUNT_PASSWORD"
    sleep 0.2
    shot wide_password
    xdotool key Return
    if finished "$saver" 5; then
        [ "$status" -eq 0 ] && pass "a password with € and 日本 unlocks" ||
            fail "a password with € and 日本: status $status"
    else
        fail "a password with € and 日本 did not unlock"
        end_saver
    fi
else
    fail "the saver window did not show (wide password)"
fi
unset PYXLE_ACCOUNT_PASSWORD

# 5. SIGTERM ends the locked saver, with and without its prompt.
if start_saver; then
    sleep 0.5
    ends_on_sigterm "$saver" "the locked saver"
else
    fail "the saver window did not show (SIGTERM)"
fi
if start_saver && sleep 0.5 && show_prompt; then
    ends_on_sigterm "$saver" "the locked saver at its prompt"
else
    fail "no saver with its prompt (SIGTERM)"
fi

report "Output of the programs:" "$work/children.log"
