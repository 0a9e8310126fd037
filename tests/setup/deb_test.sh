#!/bin/sh
# The Debian package that `make deb` builds (scripts/deb.sh into BUILD_DIR/deb, where one built
# from the same files is kept): lintian finds no error; its metadata (name, version, the
# architecture, the libraries and run-time packages it depends on, the PAM rules as its one
# configuration file) and its exact contents: the programs, the saver where XScreenSaver looks
# for its programs, the manual pages compressed, the examples, XScreenSaver's description, the
# PAM rules, copyright and changelog, each with the bytes of its source, and nothing else (no
# test program, no Windows file). Exits 77 (skipped) where Debian's packaging tools are missing.
# Usage: deb_test.sh BUILD_DIR SOURCE_DIR
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/scripts/lib/checks.sh"
build=$1
source=$2
for tool in dpkg-buildpackage dpkg-deb dh lintian readelf; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool is not installed (scripts/deps.sh deb installs Debian's packaging tools)"
        exit 77
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sh "$source/scripts/deb.sh" "$build/deb" >"$work/deb.log" 2>&1 ||
    { cat "$work/deb.log"; fail "make deb's build or lintian failed"; report; }
grep '^[WI]: ' "$work/deb.log" | sed 's/^/lintian: /'
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
deb=$build/deb/pyxle_${version}_${arch}.deb
[ -f "$deb" ] || { fail "no $deb"; report; }

# Metadata.
field() {
    dpkg-deb -f "$deb" "$1"
}
[ "$(field Package)" = pyxle ] && [ "$(field Version)" = "$version" ] &&
    [ "$(field Architecture)" = "$arch" ] && pass "pyxle $version for $arch" ||
    fail "Package '$(field Package)', Version '$(field Version)', Architecture '$(field Architecture)'"
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for package in 'libsdl2-2\.0-0' 'libsdl2-ttf-2\.0-0' 'libx11-6' 'libxext6' 'libxrandr2' \
    'libfontconfig1' 'libpng16-16' 'libpam0g' 'libavcodec[0-9]*' 'libc6' \
    'fonts-dejavu-core' 'fontconfig'; do
    echo "$depends" | grep -qx "$package" || fail "Depends lacks $package: $(field Depends)"
done
dpkg-deb -e "$deb" "$work/control"
[ "$(cat "$work/control/conffiles")" = /etc/pam.d/pyxle ] &&
    pass "the one configuration file is /etc/pam.d/pyxle" ||
    fail "conffiles: '$(cat "$work/control/conffiles" 2>&1)'"

# Contents: every path with its type, mode and owner, and no other.
dpkg-deb -c "$deb" | awk '{ sub(/^\.\//, "/", $6); print substr($1, 1, 1), $1, $2, $6, $7, $8 }' |
    sed 's| *$||; s|\([^ ]\)/$|\1|' | LC_ALL=C sort -k4 >"$work/contents"
{
    for folder in /etc /etc/pam.d /usr /usr/bin /usr/libexec /usr/libexec/xscreensaver /usr/share \
        /usr/share/doc /usr/share/doc/pyxle /usr/share/man /usr/share/man/man1 /usr/share/pyxle \
        /usr/share/pyxle/examples /usr/share/xscreensaver /usr/share/xscreensaver/config /; do
        echo "d drwxr-xr-x root/root $folder"
    done
    for program in pyxle pyxle-media pyxle-play pyxle-art; do
        echo "- -rwxr-xr-x root/root /usr/bin/$program"
    done
    echo "l lrwxrwxrwx root/root /usr/libexec/xscreensaver/pyxle -> ../../bin/pyxle"
    for file in /etc/pam.d/pyxle /usr/share/doc/pyxle/changelog.gz /usr/share/doc/pyxle/copyright \
        /usr/share/xscreensaver/config/pyxle.xml; do
        echo "- -rw-r--r-- root/root $file"
    done
    for page in "$source"/docs/*.1; do
        echo "- -rw-r--r-- root/root /usr/share/man/man1/${page##*/}.gz"
    done
    for example in "$source"/examples/*; do
        echo "- -rw-r--r-- root/root /usr/share/pyxle/examples/${example##*/}"
    done
} | LC_ALL=C sort -k4 >"$work/expected"
if cmp -s "$work/expected" "$work/contents"; then
    pass "the package holds exactly its $(wc -l <"$work/contents") paths"
else
    fail "the contents differ from those expected (- expected, + in the package):"
    diff "$work/expected" "$work/contents" | grep '^[<>]' | sed 's/^</  -/; s/^>/  +/'
fi

# The files' bytes: those of their sources.
dpkg-deb -x "$deb" "$work/root"
root=$work/root
same() {
    cmp -s "$1" "$2" && return 0
    fail "${2#"$root"} is not $1"
    return 1
}
same "$source/docs/pyxle.pam" "$root/etc/pam.d/pyxle"
same "$source/docs/pyxle.xml" "$root/usr/share/xscreensaver/config/pyxle.xml"
same "$source/debian/copyright" "$root/usr/share/doc/pyxle/copyright"
gzip -dc "$root/usr/share/doc/pyxle/changelog.gz" >"$work/changelog"
same "$source/debian/changelog" "$work/changelog"
for page in "$source"/docs/*.1; do
    gzip -dc "$root/usr/share/man/man1/${page##*/}.gz" >"$work/page"
    same "$page" "$work/page"
done
# planet.flc is a link in examples/ to the saver's own planet; installed, it is a file.
for example in "$source"/examples/*; do
    same "$example" "$root/usr/share/pyxle/examples/${example##*/}"
done
head -n 1 "$root/usr/share/doc/pyxle/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
[ "$failures" -eq 0 ] && pass "every file has the bytes of its source"

# The saver does not load libavcodec; the tools that play movies do.
needs() {
    readelf -d "$root/usr/bin/$1" | grep NEEDED | grep -q "$2"
}
if needs pyxle libavcodec; then fail "pyxle loads libavcodec"; else pass "pyxle does not load libavcodec"; fi
needs pyxle libSDL2 && needs pyxle libpam && pass "pyxle loads SDL2 and PAM" ||
    fail "pyxle does not load SDL2 or PAM"
needs pyxle-media libavcodec && needs pyxle-play libavcodec &&
    pass "pyxle-media and pyxle-play decompress through libavcodec" ||
    fail "pyxle-media or pyxle-play does not load libavcodec"
"$root/usr/bin/pyxle" --help >"$work/help" 2>&1 && grep -q '^usage: pyxle ' "$work/help" ||
    fail "the packaged pyxle --help: $(cat "$work/help")"

report
