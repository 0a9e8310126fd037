#!/bin/sh
# The Debian package installed into this machine with apt-get, as a user installs it: the
# installed programs run (pyxle --help, pyxle-media info on installed examples), the installed
# saver runs under the real XScreenSaver daemon from the bare programs line `pyxle --root`
# (xscreensaver_test.sh, the daemon as a user that is not root), a changed configuration file
# (the PAM rules) stays through an upgrade, and apt-get remove leaves nothing of the
# package but that file, which apt-get purge then takes too.
# Needs root, and a machine where none of the package's files is there before (neither the
# package nor a `make install` into /usr); the package is purged at the end whatever happens.
# Usage: deb_install_test.sh DEB OUT_DIR   (as root; the daemon's screenshots in OUT_DIR)
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/scripts/lib/checks.sh"
[ $# -eq 2 ] || { echo "usage: deb_install_test.sh DEB OUT_DIR" >&2; exit 2; }
deb=$1
out=$2
if [ "$(id -u)" -ne 0 ]; then
    echo "FAILED: deb_install_test.sh installs $deb into this machine: run it as root"
    exit 1
fi
[ -f "$deb" ] || { echo "FAILED: no package $deb (make deb builds it)"; exit 1; }
# apt-get takes a package file by a path with a slash in it.
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
mkdir -p "$out"
work=$(mktemp -d)
chmod 755 "$work"
installed=0
cleanup() {
    [ "$installed" -eq 0 ] || apt-get purge -y -q pyxle >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
export DEBIAN_FRONTEND=noninteractive

# status: dpkg's state of the package (not-installed when it knows nothing of it).
status() {
    dpkg-query -W -f='${db:Status-Status}' pyxle 2>/dev/null || echo not-installed
}

# The package's files and links, and its folders.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' >"$work/paths" ||
    { echo "FAILED: dpkg-deb cannot read $deb"; exit 1; }
grep -v '/$' "$work/paths" >"$work/files"
grep '/$' "$work/paths" | sed 's|\(.\)/$|\1|' >"$work/folders"
there=""
while IFS= read -r file; do
    if [ -e "$file" ] || [ -L "$file" ]; then there="$there $file"; fi
done <"$work/files"
if [ "$(status)" != not-installed ] || [ -n "$there" ]; then
    echo "FAILED: pyxle is on this machine already (package state $(status);" \
        "files:${there:- none}); apt-get purge pyxle, or make uninstall, first"
    exit 1
fi

# snapshot FILE: what each of the package's folders holds, one level deep.
snapshot() {
    while IFS= read -r folder; do
        [ -d "$folder" ] && find "$folder" -mindepth 1 -maxdepth 1
    done <"$work/folders" | LC_ALL=C sort -u >"$1"
}
# left_of_pyxle: the paths in those folders that were not there before the install and that
# no package but pyxle owns (those of the dependencies that the install brought are theirs).
left_of_pyxle() {
    snapshot "$work/now"
    LC_ALL=C comm -13 "$work/before" "$work/now" | while IFS= read -r path; do
        owners=$(dpkg-query -S "$path" 2>/dev/null | sed 's/: .*//; s/,/ /g')
        others=$(echo "$owners" | tr ' ' '\n' | grep -vx pyxle | grep .)
        [ -n "$others" ] || echo "$path"
    done
}
snapshot "$work/before"

if apt-get install -y -q --no-install-recommends "$deb" >"$work/apt.log" 2>&1; then
    installed=1
    pass "apt-get install $(basename "$deb")"
else
    cat "$work/apt.log"
    fail "apt-get install $deb failed"
    report
fi
[ "$(status)" = installed ] || fail "after the install, the package is $(status)"

# The installed programs, found on the PATH.
[ "$(command -v pyxle)" = /usr/bin/pyxle ] || fail "pyxle is '$(command -v pyxle)'"
pyxle --help >"$work/help" 2>&1 && grep -q '^usage: pyxle ' "$work/help" &&
    pass "pyxle --help" || fail "pyxle --help: $(cat "$work/help")"
examples=/usr/share/pyxle/examples
for check in "planet.flc:format FLC" "chime.wav:format WAV" "ball-sheet.bmp:format BMP"; do
    file=${check%%:*}
    pyxle-media info "$examples/$file" >"$work/info" 2>&1 && grep -qx "${check#*:}" "$work/info" &&
        pass "pyxle-media info $examples/$file" ||
        fail "pyxle-media info $examples/$file: $(cat "$work/info")"
done
conffiles=$(dpkg-query -W -f='${Conffiles}' pyxle | awk 'NF { print $1 }')
[ "$conffiles" = /etc/pam.d/pyxle ] || fail "the configuration files are '$conffiles'"

# The installed saver under XScreenSaver, from the bare programs line.
sh "$here/tests/integration/xscreensaver_test.sh" pyxle "$out" >"$work/xscreensaver.log" 2>&1
xscreensaver_status=$?
sed 's/^/    /' "$work/xscreensaver.log"
case $xscreensaver_status in
0) pass "the installed pyxle under XScreenSaver with the programs line 'pyxle --root'" ;;
77) fail "the XScreenSaver run could not be made (scripts/deps.sh test installs its tools)" ;;
*) fail "the installed pyxle under XScreenSaver" ;;
esac

# The PAM rules, changed by the administrator, stay as they are through an upgrade (to the
# same package under a later version).
edit='# changed here'
echo "$edit" >>/etc/pam.d/pyxle
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb -R "$deb" "$work/next"
sed -i "s/^Version: .*/Version: $version+1/" "$work/next/DEBIAN/control"
dpkg-deb --root-owner-group -b "$work/next" "$work/next.deb" >/dev/null
apt-get install -y -q "$work/next.deb" >"$work/apt.log" 2>&1 </dev/null ||
    fail "the upgrade: $(cat "$work/apt.log")"
[ "$(dpkg-query -W -f='${Version}' pyxle)" = "$version+1" ] || fail "no upgrade: $(cat "$work/apt.log")"
tail -n 1 /etc/pam.d/pyxle | grep -qx "$edit" && [ -x /usr/bin/pyxle ] &&
    pass "upgraded, the package keeps the changed /etc/pam.d/pyxle" ||
    fail "upgraded, /etc/pam.d/pyxle is: $(cat /etc/pam.d/pyxle)"

# Removed, only the configuration file stays (as it was); purged, nothing.
apt-get remove -y -q pyxle >"$work/apt.log" 2>&1 || fail "apt-get remove pyxle: $(cat "$work/apt.log")"
[ "$(status)" = config-files ] || fail "after apt-get remove, the package is $(status)"
left=$(left_of_pyxle)
[ "$left" = /etc/pam.d/pyxle ] && tail -n 1 /etc/pam.d/pyxle | grep -qx "$edit" &&
    pass "apt-get remove leaves only /etc/pam.d/pyxle" ||
    fail "left after apt-get remove: '$(echo "$left" | tr '\n' ' ')'"
apt-get purge -y -q pyxle >"$work/apt.log" 2>&1 || fail "apt-get purge pyxle: $(cat "$work/apt.log")"
installed=0
[ "$(status)" = not-installed ] || fail "after apt-get purge, the package is $(status)"
left=$(left_of_pyxle)
[ -z "$left" ] && pass "apt-get purge leaves nothing" || fail "left after apt-get purge: '$(echo "$left" | tr '\n' ' ')'"
# Nothing that was there before went with the package.
LC_ALL=C comm -23 "$work/before" "$work/now" >"$work/gone"
[ ! -s "$work/gone" ] || fail "gone with the package: $(cat "$work/gone")"

report
