# shellcheck shell=sh
# Sourced by the scripts that start programs and wait for them: the programs tracked, so that
# those still running are ended at exit; waits for a state; what a process uses.
#   start VAR COMMAND... / track PID   a program tracked (started with its output logged)
#   reap PID / finished PID SECONDS    its end (waited for), its status in `status`
#   stop_children                      ends those still tracked
#   running PID / not COMMAND... / wait_until SECONDS COMMAND...
#   cpu_ns PID / proc_status PID FIELD
#   unprivileged_user                  `as_user`: runs a program as an ordinary user
[ -z "${_lib_processes:-}" ] || return 0
_lib_processes=1

children=""

# track PID: PID is ended by stop_children unless reaped first.
track() {
    children="$children $1"
}

# start VAR COMMAND...: runs COMMAND in the background (output to $work/children.log), tracked,
# its pid in VAR.
start() {
    _var=$1
    shift
    "$@" >>"$work/children.log" 2>&1 &
    track $!
    eval "$_var=$!"
}

# reap PID: waits for the child PID to end; its exit status in `status`, and it is no longer
# tracked.
# shellcheck disable=SC2034 # `status` is read by the callers
reap() {
    status=0
    wait "$1" 2>/dev/null || status=$?
    _left=""
    for _p in $children; do [ "$_p" = "$1" ] || _left="$_left $_p"; done
    children=$_left
}

# stop_children: ends the children still tracked and waits for them.
stop_children() {
    for _p in $children; do kill "$_p" 2>/dev/null; done
    for _p in $children; do wait "$_p" 2>/dev/null; done
    children=""
}

# running PID: the process is there and has not ended (an unreaped child stays a zombie).
running() {
    [ -r "/proc/$1/stat" ] && ! sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | grep -q '^Z'
}

# not COMMAND...: succeeds when COMMAND fails.
not() {
    ! "$@"
}

# wait_until SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds; fails when it has
# not within SECONDS (whole seconds).
wait_until() {
    _wait_left=$(($1 * 20))
    shift
    until "$@"; do
        [ "$_wait_left" -gt 0 ] || return 1
        _wait_left=$((_wait_left - 1))
        sleep 0.05
    done
}

# finished PID SECONDS: waits up to SECONDS for the child PID to end; then reaps it (its exit
# status in `status`).
finished() {
    wait_until "$2" not running "$1" || return 1
    reap "$1"
}

# cpu_ns PID: the time the process has spent on the processor, in ns.
cpu_ns() {
    if [ -r "/proc/$1/schedstat" ]; then
        awk '{ print $1 }' "/proc/$1/schedstat"
    else # utime + stime in clock ticks; the command name (field 2) may hold blanks
        sed 's/.*) //' "/proc/$1/stat" |
            awk -v t="$(getconf CLK_TCK)" '{ printf "%.0f\n", ($12 + $13) * 1e9 / t }'
    fi
}

# proc_status PID FIELD: the first figure of the FIELD line of /proc/PID/status (VmRSS, VmHWM in
# KiB, voluntary_ctxt_switches...); nothing when the process is gone.
proc_status() {
    awk -v field="$2:" '$1 == field { print $2 }' "/proc/$1/status" 2>/dev/null
}

# unprivileged_user: `as_user`, the command that runs a program as an ordinary user (for
# programs that refuse root, or launch nothing as root): as root, setpriv to the user nobody,
# and the script is skipped (77) where there is no setpriv or no nobody; else nothing.
unprivileged_user() {
    as_user=""
    [ "$(id -u)" -eq 0 ] || return 0
    if ! command -v setpriv >/dev/null 2>&1 || ! id nobody >/dev/null 2>&1; then
        echo "SKIPPED: running as root, and there is no setpriv or no user nobody to run as"
        exit 77
    fi
    as_user="setpriv --reuid=$(id -u nobody) --regid=$(id -g nobody) --clear-groups"
}
