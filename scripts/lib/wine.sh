# shellcheck shell=sh
# Sourced by the tests and benches that run the Windows files under Wine on Xvfb: a Wine
# prefix of the work folder's own (no Mono or Gecko prompt, no menu entries written), its
# programs started and tracked, its registry read and written, and its wineserver ended at
# exit with everything that runs in it. Expects `here` (the source tree's root).
#   wine_loader 64|32         the loader of 64-bit or 32-bit programs, or nothing
#   wine_require 64|32        exits 77 (skipped) when that loader is missing
#   wine_builds WINDOWS_DIR FILE...
#                             the Windows builds that can run here in `builds`
#   wine_require_builds WINDOWS_DIR FILE...
#                             the same; exits 77 (skipped) when none can
#   wine_begin OUT_DIR        begin (screen.sh: a session, Xvfb, `out`), then wine_prefix
#   wine_prefix               WINEPREFIX in the work folder, made by wineboot and waited for
#   wine_run 64|32|any PROGRAM ARG...     a Windows program run to its end, its status returned
#   wine_start VAR 64|32 PROGRAM ARG...   one started in the background (start, processes.sh)
#   wine_reg_value KEY NAME / wine_reg_dword KEY NAME VALUE / wine_reg_delete KEY
#                             the current user's registry, through Wine's reg.exe
#   wine_pids                 the processes of the prefix (its wineserver among them)
[ -z "${_lib_wine:-}" ] || return 0
_lib_wine=1
. "$here/scripts/lib/screen.sh"

# wine_loader 64|32: the path of Wine's loader for 64-bit or 32-bit programs; nothing (and
# failure) when it is not installed. Debian keeps both in /usr/lib/wine, the wine command
# choosing between them.
wine_loader() {
    for _loader in "/usr/lib/wine/wine$(test "$1" = 64 && echo 64)" \
        "$(command -v "wine$(test "$1" = 64 && echo 64)" 2>/dev/null)"; do
        if [ -n "$_loader" ] && [ -x "$_loader" ] && [ ! -d "$_loader" ]; then
            echo "$_loader"
            return 0
        fi
    done
    return 1
}

# wine_require 64|32: exits 77 (skipped) when Wine's loader for such programs is missing.
wine_require() {
    if ! wine_loader "$1" >/dev/null || ! command -v wineserver >/dev/null 2>&1; then
        if [ "$1" = 64 ]; then
            echo "SKIPPED: wine64 is not installed (scripts/deps.sh wine installs it)"
        else
            echo "SKIPPED: wine32 is not installed (scripts/deps.sh wine installs wine32:i386" \
                "where the mirror serves the i386 architecture)"
        fi
        exit 77
    fi
}

# wine_builds WINDOWS_DIR FILE...: the builds under WINDOWS_DIR (where `make windows` builds)
# that can run here, 64-bit first, as "BITS:BIN_DIR" each in `builds`, BIN_DIR being their
# windows-x86_64/bin or windows-i686/bin; a build whose Wine loader or any FILE of its BIN_DIR
# is missing is left out with a line saying so. Fails when none can run.
# shellcheck disable=SC2034 # `builds` is read by the callers
wine_builds() {
    _windows=$1
    shift
    builds=""
    for _build in 64:x86_64 32:i686; do
        _bits=${_build%:*}
        _bin=$_windows/windows-${_build#*:}/bin
        _missing=""
        for _file in "$@"; do
            [ -f "$_bin/$_file" ] || _missing="${_missing:+$_missing and }$_bin/$_file"
        done
        if ! wine_loader "$_bits" >/dev/null; then
            echo "$_bits-bit build left out: Wine's $_bits-bit loader is not installed" \
                "(scripts/deps.sh wine)"
        elif [ -n "$_missing" ]; then
            echo "$_bits-bit build left out: no $_missing (make windows)"
        else
            builds="$builds $_bits:$_bin"
        fi
    done
    [ -n "$builds" ]
}

# wine_require_builds WINDOWS_DIR FILE...: wine_builds, exiting 77 (skipped) when no build can
# run.
wine_require_builds() {
    wine_builds "$@" && return 0
    echo "SKIPPED: no Windows build to run under Wine"
    exit 77
}

# wine_prefix: a Wine prefix of the work folder's own in WINEPREFIX (exported, with HOME and
# the settings every Wine program of the script runs with); wineboot makes it, and the script
# waits until every program of the boot has ended. Exits 1 when it cannot be made.
wine_prefix() {
    WINEPREFIX=$work/prefix
    # Wine's own files beside the prefix go to a home of the work folder's own.
    HOME=$work/home
    # No prompt to install Mono or Gecko, no menu entries, no sound drivers (a virtual screen
    # has no sound card); no debugging output.
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winealsa.drv,winepulse.drv="
    WINEDEBUG=-all
    export WINEPREFIX HOME WINEDLLOVERRIDES WINEDEBUG
    mkdir -p "$HOME"
    trap wine_cleanup EXIT
    _boot_start=$(date +%s)
    # A second try on a fresh prefix: with several prefixes made at once, wineboot now and
    # then ends at once with "could not load kernel32.dll".
    for _try in 1 2; do
        if wine_run any wineboot -i >"$work/wineboot.log" 2>&1 && wineserver -w; then
            echo "Wine prefix made in $(($(date +%s) - _boot_start)) s"
            return 0
        fi
        echo "wineboot failed (try $_try):"
        cat "$work/wineboot.log"
        wineserver -k 2>/dev/null
        wineserver -w 2>/dev/null
        rm -rf "$WINEPREFIX"
    done
    echo "FAILED: wineboot could not make a prefix"
    exit 1
}

# wine_begin OUT_DIR: a session with Xvfb (screen.sh's begin: `work`, `out`, DISPLAY), then a
# prefix of its own.
wine_begin() {
    begin "$1"
    wine_prefix
}

# wine_cleanup: at exit, the programs still tracked, then everything else that runs in the
# prefix (its wineserver ends them), then Xvfb and the work folder.
wine_cleanup() {
    stop_children
    if [ -n "${WINEPREFIX:-}" ]; then
        wineserver -k 2>/dev/null
        wineserver -w 2>/dev/null
    fi
    cleanup
}

# wine_run 64|32|any PROGRAM ARG...: runs the Windows PROGRAM to its end (with "any", under
# whichever loader is there, for Wine's own programs); its exit status.
wine_run() {
    if [ "$1" = any ]; then
        _loader=$(wine_loader 64 || wine_loader 32) || return 127
    else
        _loader=$(wine_loader "$1") || return 127
    fi
    shift
    "$_loader" "$@"
}

# wine_start VAR 64|32 PROGRAM ARG...: starts the Windows PROGRAM in the background, tracked,
# its output in $work/children.log; its pid (that of the program's own process) in VAR.
wine_start() {
    _var=$1
    _loader=$(wine_loader "$2") || return 127
    shift 2
    start "$_var" "$_loader" "$@"
}

# wine_reg_value KEY NAME: the data of the value NAME under HKEY_CURRENT_USER\KEY as reg.exe
# shows it (a DWORD as 0x...); nothing, and failure, when the key or value is missing.
wine_reg_value() {
    wine_run any reg query "HKCU\\$1" /v "$2" 2>/dev/null | tr -d '\r' |
        awk -F '    ' -v name="$2" '$2 == name { print $4; found = 1 } END { exit !found }'
}

# wine_reg_dword KEY NAME VALUE: sets the DWORD value NAME under HKEY_CURRENT_USER\KEY.
wine_reg_dword() {
    wine_run any reg add "HKCU\\$1" /v "$2" /t REG_DWORD /d "$3" /f >/dev/null 2>&1
}

# wine_reg_delete KEY: removes HKEY_CURRENT_USER\KEY with its values (nothing when missing).
wine_reg_delete() {
    wine_run any reg delete "HKCU\\$1" /f >/dev/null 2>&1 || true
}

# wine_pids: the processes that run in the prefix (its wineserver, the programs, Wine's own
# services), found by the WINEPREFIX in their environment.
wine_pids() {
    grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null |
        sed 's|^/proc/\([0-9]*\)/environ$|\1|'
}
