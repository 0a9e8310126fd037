#!/bin/sh
# The SDL backend on a virtual X screen (Xvfb): its pixels read back, pixel for pixel, and its
# waits on the display; once on a display with shared memory (MIT-SHM), where the pixels go
# through staging memory of the backend's own, and once on a display without it, where they go
# through SDL's window surface.
# Exits 77 (skipped) when Xvfb is missing.
# Usage: show_x11_test.sh PYXLE_TESTS OUT_DIR
set -u
tests=$1
out=$2
here=$(cd "$(dirname "$0")/../.." && pwd)

. "$here/scripts/lib/screen.sh"
. "$here/scripts/lib/saver.sh"
require_tools Xvfb
suppress_library_leaks
mkdir -p "$out"
session

# on_display LABEL XVFB_ARG...: the tests on an Xvfb of their own started with those arguments.
on_display() {
    _label=$1
    shift
    xvfb_start "$work" 1280x1024 "$@" || { fail "$_label: Xvfb did not start"; return; }
    PYXLE_TEST_X11=1 "$tests" --gtest_filter='SdlX11*' >"$out/$_label.log" 2>&1
    _status=$?
    xvfb_stop
    if [ "$_status" -ne 0 ]; then
        fail "$_label: the tests failed:"
        cat "$out/$_label.log"
    elif grep -q '^\[  SKIPPED \]' "$out/$_label.log" || ! grep -q '^\[  PASSED  \] [1-9]' "$out/$_label.log"; then
        fail "$_label: the tests did not run:"
        cat "$out/$_label.log"
    else
        pass "$_label: every pixel as the palette says, a signal ends a wait"
    fi
}

on_display shared-memory
on_display no-shared-memory -extension MIT-SHM
report
