#!/bin/sh
# scripts/deps.sh with apt-get, dpkg, dpkg-query and id stubbed: as root it installs what is
# missing; as another user it prints, for root to run, the very apt-get commands root's run would
# call,
# and fails.
# Usage: deps_test.sh SOURCE_DIR
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/scripts/lib/checks.sh"
deps=$1/scripts/deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir "$work/bin"
# dpkg-query knows only the packages listed in $work/installed; apt-get logs its arguments.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
for p; do :; done
grep -qx "$p" "$WORK/installed" && printf 'install ok installed'
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$WORK/apt.log"
STUB
cat >"$work/bin/id" <<'STUB'
#!/bin/sh
echo "$UID_STUB"
STUB
# dpkg knows the foreign architectures listed in $work/arches and logs its changes to them.
cat >"$work/bin/dpkg" <<'STUB'
#!/bin/sh
case $1 in
--print-foreign-architectures) cat "$WORK/arches" 2>/dev/null ;;
--add-architecture) echo "dpkg $*" >>"$WORK/apt.log"; echo "$2" >>"$WORK/arches" ;;
--remove-architecture) echo "dpkg $*" >>"$WORK/apt.log"; sed -i "/^$2\$/d" "$WORK/arches" ;;
esac
STUB
chmod +x "$work/bin/"*
export WORK="$work" PATH="$work/bin:$PATH"

# Nothing missing: silent success, no apt-get.
printf 'cmake\nmake\nclang\nlibclang-rt-14-dev\n' >"$work/installed"
for uid in 0 1000; do
    UID_STUB=$uid sh "$deps" fuzz >out 2>err
    status=$?
    [ "$status" -eq 0 ] && [ ! -s out ] && [ ! -s err ] && [ ! -e "$work/apt.log" ] ||
        fail "uid $uid, all installed: status $status, '$(cat out err)'"
done

# clang missing: root installs it.
printf 'cmake\nmake\nlibclang-rt-14-dev\n' >"$work/installed"
UID_STUB=0 sh "$deps" fuzz >out 2>err || fail "root: status $?, '$(cat err)'"
mv "$work/apt.log" root.log 2>/dev/null
grep -q -- '--no-install-recommends clang$' root.log || fail "root ran '$(cat root.log)'"

# Another user: told, status 1, and the line printed runs what root ran.
UID_STUB=1000 sh "$deps" fuzz >out 2>err
status=$?
[ "$status" -eq 1 ] && grep -q 'not installed: clang$' err && grep -q 'as root' err ||
    fail "user: status $status, err '$(cat err)'"
! grep -q sudo err || fail "user: told to use sudo: '$(cat err)'"
[ ! -e "$work/apt.log" ] || fail "user: apt-get ran"
line=$(sed -n 's/^    //p' err)
sh -c "$line" || fail "user: '$line' fails"
cmp -s root.log "$work/apt.log" ||
    fail "user: '$line' runs '$(cat "$work/apt.log")', root runs '$(cat root.log)'"

# The wine group: wine32 of the i386 architecture, which root adds first where it is missing,
# and removes again when the mirror serves no wine32 (a failed install, no failed run); with
# only wine32 missing another user is told the line and the run does not fail.
printf 'wine\nwine64\n' >"$work/installed"
rm -f "$work/apt.log" "$work/arches"
UID_STUB=0 sh "$deps" wine >out 2>err || fail "wine, root: status $?, '$(cat out err)'"
grep -qx 'dpkg --add-architecture i386' "$work/apt.log" &&
    grep -q -- '--no-install-recommends wine32:i386$' "$work/apt.log" ||
    fail "wine, root, no i386: ran '$(cat "$work/apt.log")'"
grep -qx i386 "$work/arches" || fail "wine, root: the i386 architecture is not kept"
rm -f "$work/apt.log"
UID_STUB=0 sh "$deps" wine >out 2>err || fail "wine, root, i386 there: status $?"
! grep -q 'add-architecture' "$work/apt.log" || fail "wine, root: i386 added a second time"
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$WORK/apt.log"
case "$*" in *wine32:i386*) exit 100 ;; esac
STUB
rm -f "$work/apt.log" "$work/arches"
UID_STUB=0 sh "$deps" wine >out 2>err
status=$?
[ "$status" -eq 0 ] && grep -q 'wine32:i386 could not be installed' out ||
    fail "wine, root, no wine32 served: status $status, '$(cat out err)'"
grep -qx 'dpkg --remove-architecture i386' "$work/apt.log" && [ ! -s "$work/arches" ] ||
    fail "wine, root, no wine32 served: the i386 architecture stays ('$(cat "$work/apt.log")')"
rm -f "$work/apt.log"
UID_STUB=1000 sh "$deps" wine >out 2>err
status=$?
line='^    dpkg --add-architecture i386 && apt-get update -q && apt-get install .*wine32:i386$'
[ "$status" -eq 0 ] && grep -q "$line" err && [ ! -e "$work/apt.log" ] ||
    fail "wine, user: status $status, '$(cat err)'"

report
