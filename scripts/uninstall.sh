#!/bin/sh
# Removes what `make install` installed: exactly the files that the install manifest lists,
# then Pyxle's own folders (share/pyxle and those inside it) that this leaves empty.
# Usage: [DESTDIR=DIR] scripts/uninstall.sh MANIFEST   (DESTDIR as it was given to the install)
set -u
manifest=$1
if [ ! -f "$manifest" ]; then
    echo "uninstall: $manifest not found: make install writes that list of what it" \
        "installed, and nothing has been installed from this build" >&2
    exit 1
fi
status=0
folders=""
# The manifest's last line ends without a newline.
while IFS= read -r file || [ -n "$file" ]; do
    [ -n "$file" ] || continue
    file=${DESTDIR:-}$file
    if [ -d "$file" ] && [ ! -L "$file" ]; then
        echo "uninstall: $file: a folder, left alone" >&2
        status=1
    elif [ -e "$file" ] || [ -L "$file" ]; then
        if rm -f "$file"; then
            echo "removed $file"
            folders="$folders
$(dirname "$file")"
        else
            status=1
        fi
    else
        echo "already gone: $file"
    fi
done <"$manifest"
# Each folder that held a removed file, then its parents, while empty and Pyxle's own.
printf '%s\n' "$folders" | awk 'NF' | sort -u | while IFS= read -r dir; do
    while :; do
        case "$dir" in */share/pyxle | */share/pyxle/*) ;; *) break ;; esac
        rmdir "$dir" 2>/dev/null || break
        echo "removed $dir/"
        dir=$(dirname "$dir")
    done
done
exit $status
