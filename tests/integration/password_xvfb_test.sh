#!/bin/sh
# The saver password with the real pyxle program on a virtual X screen (Xvfb), its PAM check
# made against a test account of pam_wrapper's pam_matrix (tests/pam/run_with_pam_wrapper.sh):
#   - with ScreenSaveUsePassword on, a key (Shift, which types nothing into the password)
#     brings the password prompt over the saver, and the keys typed then reach it without a
#     click;
#   - a wrong password keeps the saver running; the next key asks again, and the right password
#     ends it with status 0 (after the wait that follows a failure), also when another
#     program's window was given the focus meanwhile: the saver holds the keyboard;
#   - SIGTERM ends it with status 0 while the prompt shows.
# Screenshots go to OUT_DIR as PNG. Exits 77 (skipped) when Xvfb, the X tools or pam_wrapper
# are missing.
# Usage: password_xvfb_test.sh PYXLE OUT_DIR
set -u
pyxle=$1
out=$2
here=$(cd "$(dirname "$0")/../.." && pwd)
# xdotool reads the text it types in the locale's encoding: UTF-8 here, whatever the caller's.
LC_ALL=C.UTF-8
export LC_ALL

. "$here/scripts/lib/screen.sh"
. "$here/scripts/lib/saver.sh"
require_tools Xvfb xwd xwininfo xdotool xlogo convert
begin "$out"
suppress_library_leaks

# viewable NAME [SECONDS]: a window titled NAME is on screen, waiting up to SECONDS (5) for it.
viewable() {
    window_id "$@" >/dev/null
}

# has_focus ID: the keyboard focus is on window ID or inside it (SDL may give the focus to a
# child of its window).
has_focus() {
    _focus=$(xdotool getwindowfocus 2>/dev/null) || return 1
    [ "$_focus" = "$(printf '%d' "$1")" ] && return 0
    xwininfo -children -id "$1" 2>/dev/null |
        awk '{ print $1 }' | grep -q "^$(printf '0x%x' "$_focus")\$"
}

# focused NAME: the keyboard focus is on the window titled NAME (or inside it), waiting up to
# 5 s: a person types once the prompt shows its caret, a busy machine may take a while.
focused() {
    _id=$(window_id "$1") || return 1
    wait_until 5 has_focus "$_id"
}

# gone NAME: no window titled NAME is on screen, waiting up to 5 s.
gone() {
    wait_until 5 not shows "$1"
}

# The pam_wrapper set-up: where it is missing, the test is skipped.
pam_account "$work/pam"
use_settings "$work/config" "$desktop_key" '"ScreenSaveUsePassword"="1"'

# start_saver: the saver, full screen, with its PAM check made by pam_wrapper; its pid in `saver`.
start_saver() {
    start saver sh "$here/tests/pam/run_with_pam_wrapper.sh" "$work/pam" "$pyxle" /s
}

prompt="Screen Saver Password"

# The password's é on a key of its own (x_witness is built beside pyxle): xdotool would
# otherwise change the keyboard map for it under the typing, which a busy saver may see only
# once the key has gone.
witness=$(dirname "$pyxle")/x_witness
[ -x "$witness" ] && "$witness" keysyms eacute

# Another program's window, beneath the saver.
start logo xlogo -geometry 200x200+100+100
other=$(window_id xlogo) || fail "xlogo did not show"

# A wrong password, then the right one.
start_saver
if viewable "Screen Saver"; then
    focused "Screen Saver" || fail "the saver does not hold the keyboard focus"
    sleep 0.5
    xdotool key shift
    if viewable "$prompt"; then
        pass "a key brings the password prompt"
        # The prompt takes the keyboard just after it maps.
        focused "$prompt" || fail "the prompt does not hold the keyboard focus"
        sleep 0.1
        # Typed with no click and no focus given: the prompt takes the keyboard itself.
        xdotool type --delay 30 "wrong$password"
        sleep 0.3
        shot prompt
        xdotool key Return
        if gone "$prompt" && sleep 1 && running "$saver"; then
            pass "a wrong password keeps the saver running"
        else
            fail "after a wrong password the saver ended or the prompt stayed"
        fi
        xdotool key shift
        if viewable "$prompt"; then
            pass "the next key asks again"
            focused "$prompt" || fail "the second prompt does not hold the keyboard focus"
            sleep 0.1
            shot prompt_after_failure
            # Another program's window given the focus gets nothing: the saver holds the keys.
            xdotool windowfocus "$other" 2>/dev/null
            sleep 0.2
            focused "$prompt" || fail "the prompt did not take the focus back"
            xdotool type --delay 30 "$password"
            xdotool key Return
            if finished "$saver" 8; then
                [ "$status" -eq 0 ] && pass "the right password ends the saver with status 0" ||
                    fail "the right password: status $status"
            else
                fail "the right password did not end the saver"
            fi
        else
            fail "no prompt at the second key"
        fi
    else
        shot no_prompt
        fail "no password prompt after a key"
    fi
else
    fail "the saver window did not show"
fi

# SIGTERM while the prompt shows.
start_saver
if viewable "Screen Saver"; then
    focused "Screen Saver" || fail "the saver does not hold the keyboard focus"
    sleep 0.5
    xdotool key shift
    if viewable "$prompt"; then
        kill -TERM "$saver"
        if finished "$saver" 5 && [ "$status" -eq 0 ]; then
            pass "SIGTERM ends the saver with status 0 while the prompt shows"
        else
            fail "SIGTERM at the prompt: status ${status:-none}"
        fi
    else
        fail "no password prompt after a key (second run)"
    fi
else
    fail "the saver window did not show (second run)"
fi

report "Output of the programs:" "$work/children.log"
