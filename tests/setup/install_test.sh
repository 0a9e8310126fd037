#!/bin/sh
# The build installed under a scratch folder, every example with it, then `make uninstall`: it
# removes exactly the files the manifest lists, says which, and Pyxle's own folders left empty;
# files of others beside them stay. Without a manifest it fails and says why.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/scripts/lib/checks.sh"
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
root=$work/root
prefix=$root/usr/local
# Installs under $root (the PAM rules too, whose folder is absolute) and writes to manifest
# the list of what went there, with $root in front, so that no uninstall here can reach a
# file outside. Through the one component, so that the build's install_manifest.txt stays as
# make install left it.
install() {
    find "$root" ! -type d 2>/dev/null | sort >before
    DESTDIR=$root cmake --install "$build" --prefix /usr/local --component Unspecified \
        >install.log 2>&1 || fail "install: $(cat install.log)"
    sed "s|^|$root|" "$build/install_manifest_Unspecified.txt" >manifest
    rm "$build/install_manifest_Unspecified.txt"
    find "$root" ! -type d | sort | comm -13 before - >installed
    sort manifest | cmp -s - installed || fail "the manifest is not what was installed"
}
uninstall() {
    make -s -C "$source" uninstall "$@" >out 2>err
}

install
[ -x "$prefix/bin/pyxle" ] && [ -f "$root/etc/pam.d/pyxle" ] || fail "installed: $(cat installed)"
# Every example, with the same bytes (planet.flc those of the picture it links to).
for example in "$source"/examples/*; do
    cmp -s "$example" "$prefix/share/pyxle/examples/${example##*/}" ||
        fail "example ${example##*/} not installed"
done
mkdir -p "$prefix/share/pyxle/examples"
echo mine >"$prefix/bin/other"
echo mine >"$prefix/share/pyxle/examples/mine.txt"
uninstall INSTALL_MANIFEST="$work/manifest" || fail "uninstall: status $?, '$(cat err)'"
[ "$(cat out)" = "$(sed 's/^/removed /' manifest)" ] || fail "uninstall said '$(cat out)'"
left=$(find "$root" ! -type d | sort)
[ "$left" = "$(printf '%s\n' "$prefix/bin/other" "$prefix/share/pyxle/examples/mine.txt")" ] ||
    fail "left after uninstall: $left"

# Without a file of another in them, Pyxle's folders go; the others stay, even empty.
rm "$prefix/share/pyxle/examples/mine.txt"
install
uninstall INSTALL_MANIFEST="$work/manifest" || fail "second uninstall: status $?, '$(cat err)'"
grep -qx "removed $prefix/share/pyxle/examples/" out &&
    grep -qx "removed $prefix/share/pyxle/" out || fail "Pyxle's folders stay: '$(cat out)'"
[ ! -e "$prefix/share/pyxle" ] && [ -d "$prefix/share/man/man1" ] && [ -f "$prefix/bin/other" ] ||
    fail "left after the second uninstall: $(find "$root" | sort)"

# Run again, it finds the files gone.
uninstall INSTALL_MANIFEST="$work/manifest" || fail "uninstall again: status $?, '$(cat err)'"
grep -qx "already gone: $prefix/bin/pyxle" out || fail "uninstall again said '$(cat out)'"

# DESTDIR, as given to the install, stands before every line (here of a made-up list).
mkdir -p staged/usr/bin
echo x >staged/usr/bin/pyxle
printf '/usr/bin/pyxle' >staged.manifest
uninstall INSTALL_MANIFEST="$work/staged.manifest" DESTDIR="$work/staged" &&
    [ ! -e staged/usr/bin/pyxle ] && grep -qx "removed $work/staged/usr/bin/pyxle" out ||
    fail "under DESTDIR: '$(cat out err)'"

# Without a manifest, uninstall fails and says so.
uninstall INSTALL_MANIFEST="$work/none" && fail "uninstall without a manifest succeeded"
grep -q "^uninstall: $work/none not found" err || fail "without a manifest: '$(cat err)'"

report
