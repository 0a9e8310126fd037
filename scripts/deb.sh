#!/bin/sh
# Builds the Debian package pyxle_VERSION_ARCH.deb into OUT_DIR with Debian's own tools
# (dpkg-buildpackage and debhelper, as any user), from a clean copy of the source tree's files
# (those git tracks or would track, as they are now; every file but build folders outside a
# git checkout), then checks it with lintian, whose errors fail the build. A package in
# OUT_DIR built from exactly the same files is kept, and only checked again.
# Usage: scripts/deb.sh OUT_DIR   (JOBS: compilers at once, default all processors)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: scripts/deb.sh OUT_DIR" >&2; exit 2; }
mkdir -p "$1"
out=$(cd "$1" && pwd)

missing=""
for tool in dpkg-buildpackage dpkg-parsechangelog dh lintian; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
    echo "deb: missing$missing (scripts/deps.sh deb installs them)" >&2
    exit 1
fi

version=$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
name=pyxle_${version}_${arch}
src=$out/src/pyxle-$version

# The copy: no build folder, no file of an earlier package build.
rm -rf "$out/src"
mkdir -p "$src"
cd "$here"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard | tr '\0' '\n' |
        while IFS= read -r file; do
            # Tracked files deleted in the working tree are left out.
            if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\n' "$file"; fi
        done
else
    find . \( -name .git -o -path ./build -o -path './build-*' \) -prune -o ! -type d -print
fi | sort -u >"$out/src/files"
tar -cf - --no-recursion -T "$out/src/files" | tar -xf - -C "$src"

# The sources' fingerprint: names, modes, link targets and bytes.
sources=$(cd "$src" && tar -cf - --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner . |
    sha256sum | cut -d' ' -f1)
if [ -f "$out/$name.deb" ] && [ "$(cat "$out/$name.sources" 2>/dev/null)" = "$sources" ]; then
    echo "deb: $out/$name.deb was built from these very files"
else
    rm -f "$out/$name.sources" "$out"/pyxle_*.deb "$out"/pyxle-dbgsym_*.deb \
        "$out"/pyxle_*.buildinfo "$out"/pyxle_*.changes
    echo "deb: building $name.deb (log in $out/build.log)"
    if ! (cd "$src" && dpkg-buildpackage -us -uc -b -j"${JOBS:-$(nproc)}") >"$out/build.log" 2>&1; then
        tail -n 40 "$out/build.log" >&2
        echo "deb: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
        exit 1
    fi
    mv "$out/src/"*.deb "$out/src/"*.buildinfo "$out/src/"*.changes "$out/"
    echo "$sources" >"$out/$name.sources"
fi
rm -rf "$out/src"

echo "deb: lintian $name.changes"
status=0
lintian --fail-on error "$out/$name.changes" >"$out/lintian.log" 2>&1 || status=$?
cat "$out/lintian.log"
[ "$status" -eq 0 ] || { echo "deb: lintian failed (status $status)" >&2; exit 1; }
echo "deb: $out/$name.deb"
