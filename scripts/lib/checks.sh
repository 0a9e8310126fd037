# shellcheck shell=sh
# Sourced by the test scripts: their checks counted, and the verdict.
#   require_tools TOOL...   exits 77 (skipped) when a TOOL is missing
#   pass / fail MESSAGE...  a check that holds / one that failed, counted in `failures`
#   report [TITLE FILE]     the verdict and the script's exit status
#   ended_by, ends_on_sigterm
#                           a started program's end as a check (with scripts/lib/processes.sh)
[ -z "${_lib_checks:-}" ] || return 0
_lib_checks=1

failures=0

# require_tools TOOL...: exits 77 (skipped) at the first TOOL that is not installed.
require_tools() {
    for _tool in "$@"; do
        if ! command -v "$_tool" >/dev/null 2>&1; then
            echo "SKIPPED: $_tool is not installed (scripts/deps.sh test installs it)"
            exit 77
        fi
    done
}

# fail MESSAGE...: a failed check, counted.
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# pass MESSAGE...: a check that holds.
pass() {
    echo "ok: $*"
}

# report [TITLE FILE]: after failed checks prints TITLE and FILE (the programs' output) and
# exits 1; else says all passed. Either way it names `out`, the screenshots' folder, if set.
report() {
    if [ "$failures" -ne 0 ]; then
        if [ $# -ge 2 ]; then
            echo "$1"
            cat "$2"
        fi
        echo "$failures check(s) failed${out:+; screenshots in $out}"
        exit 1
    fi
    echo "all checks passed${out:+; screenshots in $out}"
}

# ended_by PID CAUSE WHAT: passes when the process, just given CAUSE (in the messages), ends
# within 5 s with status 0; WHAT names it in the messages.
ended_by() {
    if finished "$1" 5; then
        [ "$status" -eq 0 ] && pass "$2 ends $3 with status 0" ||
            fail "$2 ended $3 with status $status"
    else
        fail "$2 did not end $3 within 5 s"
    fi
}

# ends_on_sigterm PID [WHAT]: passes when SIGTERM ends the process within 5 s with status 0;
# WHAT names it in the messages ("it" by default).
ends_on_sigterm() {
    kill -TERM "$1"
    ended_by "$1" SIGTERM "${2:-it}"
}
