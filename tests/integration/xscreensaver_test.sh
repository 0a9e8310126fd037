#!/bin/sh
# The real pyxle under the real XScreenSaver daemon on a virtual X screen: a programs line with
# the full path and --root, the daemon activated, the sprites drawn over the screen and moving,
# and the program gone soon after the daemon is deactivated. XScreenSaver refuses to launch
# programs as root, so as root the daemon runs as the user nobody. Exits 77 (skipped) where
# XScreenSaver, Xvfb or the X tools are missing, or where nobody cannot be run as.
# PYXLE is a path, copied where the daemon's user can run it, or a bare name (an installed
# `pyxle`), which the programs line gives as it is: the daemon, with no folder of programs on
# its PATH but /usr/sbin, must then find it in its own folder of programs.
# Usage: xscreensaver_test.sh PYXLE OUT_DIR
set -u
pyxle=$1
out=$2
here=$(cd "$(dirname "$0")/../.." && pwd)

. "$here/scripts/lib/screen.sh"
require_tools xscreensaver xscreensaver-command Xvfb xwd convert compare
unprivileged_user

begin "$out"

# The program where the daemon's user can run it, and a home of that user's own.
chmod 755 "$work"
mkdir -p "$work/bin" "$work/home"
case $pyxle in
*/*)
    cp "$pyxle" "$work/bin/pyxle"
    chmod 755 "$work/bin" "$work/bin/pyxle"
    command=$work/bin/pyxle
    path=$PATH
    ;;
*)
    command=$pyxle
    path=/usr/sbin
    ;;
esac
# A sanitized build's leak check leaves out what libraries keep, with suppressions the daemon's
# user can read.
cp "$here/tests/integration/saver_xvfb.lsan.supp" "$work/lsan.supp"
chmod 644 "$work/lsan.supp"
LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS
[ -n "$as_user" ] && chown nobody "$work/home"
cat >"$work/home/.xscreensaver" <<END
mode:		one
selected:	0
timeout:	1:00:00
lock:		False
fade:		False
unfade:		False
splash:		False
programs:	"Pyxle"  $command --root \\n
END

# as_user COMMAND...: COMMAND as the daemon's user, in its home.
run_as_user() {
    # shellcheck disable=SC2086
    $as_user env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" DISPLAY="$DISPLAY" "$@"
}

start daemon run_as_user PATH="$path" "$(command -v xscreensaver)" -no-splash -verbose

# The daemon answers once it is up.
tries=0
until run_as_user xscreensaver-command -time >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -ge 100 ] || ! kill -0 "$daemon" 2>/dev/null; then
        echo "XScreenSaver did not start:"
        cat "$work/children.log"
        exit 1
    fi
    sleep 0.1
done

# saver_pid: the pid of the pyxle that the daemon runs, its command line the programs line's,
# waiting up to 10 s for it.
saver_pid() {
    _tries=0
    while [ "$_tries" -lt 100 ]; do
        _pid=$(ps -eo pid=,args= | awk -v cmd="$command --root" \
            '{ pid = $1; sub(/^ *[0-9]+ /, "") } $0 == cmd { print pid; exit }')
        [ -n "$_pid" ] && echo "$_pid" && return 0
        _tries=$((_tries + 1))
        sleep 0.1
    done
    return 1
}

run_as_user xscreensaver-command -activate >/dev/null 2>&1 || fail "the daemon did not activate"
if pid=$(saver_pid); then
    pass "the daemon runs the programs line (pid $pid: $(readlink "/proc/$pid/exe"))"
    sleep 1.5
    sprites_moving xscreensaver
    run_as_user xscreensaver-command -deactivate >/dev/null 2>&1
    # 5 s, as for SIGTERM elsewhere: a sanitized build's leak check at exit takes a while.
    wait_until 5 not kill -0 "$pid" 2>/dev/null && pass "pyxle ends when the daemon deactivates" ||
        fail "pyxle still runs 5 s after the deactivation"
else
    fail "the daemon ran no pyxle within 10 s"
fi

report "XScreenSaver's log:" "$work/children.log"
