#!/bin/sh
# scripts/deps.sh with apt-get, dpkg-query and id stubbed: as root it installs what is missing;
# as another user it prints, for root to run, the very apt-get commands root's run would call,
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

report
