#!/bin/sh
# Lists the DLLs that Windows programs import and fails on any that is not the system's own:
# a program that needs a MinGW DLL (libstdc++, libgcc, libwinpthread) beside it is no
# self-contained file.
# Usage: scripts/windows-imports.sh [-q] OBJDUMP FILE...   (OBJDUMP: the MinGW-w64 objdump;
#        -q: say nothing of a file that passes)
set -eu

quiet=""
if [ "${1:-}" = -q ]; then
    quiet=yes
    shift
fi
[ $# -ge 2 ] || { echo "usage: $0 [-q] OBJDUMP FILE..." >&2; exit 2; }
objdump=$1
shift

# The system's own DLLs that the platform calls, and the C runtime that Windows ships.
system_dlls="kernel32.dll user32.dll gdi32.dll advapi32.dll winmm.dll msvfw32.dll comctl32.dll msvcrt.dll"

status=0
for file in "$@"; do
    dlls=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    if [ -z "$dlls" ]; then
        echo "$file: no imports found (not a Windows program?)" >&2
        status=1
        continue
    fi
    foreign=""
    for dll in $dlls; do
        case " $system_dlls " in
        *" $dll "*) ;;
        *) foreign="$foreign $dll" ;;
        esac
    done
    if [ -n "$foreign" ]; then
        echo "$file: imports DLLs that are not the system's:$foreign" >&2
        status=1
    elif [ -z "$quiet" ]; then
        echo "$(basename "$file") imports:" $dlls
    fi
done
exit $status
