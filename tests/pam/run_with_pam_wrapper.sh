#!/bin/sh
# Runs a program with pam_wrapper preloaded and a "pyxle" PAM service of pam_matrix whose
# password file holds the current user (as the user database names it) with a test password,
# given to the program in PYXLE_TEST_PASSWORD, and the file's path in PYXLE_TEST_PASSDB (a test
# may write another password there for a while). pam_matrix checks that file whoever runs the
# test, root included. Exits 77 (skipped) when pam_wrapper or pam_matrix is missing.
#   run_with_pam_wrapper.sh WORK_DIR PROGRAM [ARGS...]
set -eu
work=$1
shift

find_lib() {
    for dir in $(pkg-config --variable=libdir pam_wrapper 2>/dev/null) \
        /usr/lib/x86_64-linux-gnu /usr/lib/aarch64-linux-gnu /usr/lib64 /usr/lib; do
        if [ -f "$dir/$1" ]; then
            echo "$dir/$1"
            return 0
        fi
    done
    return 1
}
wrapper=$(find_lib libpam_wrapper.so) || { echo "pam_wrapper is not installed" >&2; exit 77; }
matrix=$(find_lib pam_wrapper/pam_matrix.so) || { echo "pam_matrix is not installed" >&2; exit 77; }

rm -rf "$work"
mkdir -p "$work/services"
# Not ASCII only: the typed Latin-1 characters reach PAM as UTF-8, as the account keeps them.
# PYXLE_ACCOUNT_PASSWORD gives the account another.
password=${PYXLE_ACCOUNT_PASSWORD:-opensésame}
user=$(id -un)
printf '%s:%s:pyxle\n' "$user" "$password" >"$work/passdb"
: >"$work/nobody"
# Any other service: nobody gets through.
cat >"$work/services/other" <<END
auth     required $matrix passdb=$work/nobody
account  required $matrix passdb=$work/nobody
END
cat >"$work/services/pyxle" <<END
auth     required $matrix passdb=$work/passdb
account  required $matrix passdb=$work/passdb
END

# pam_wrapper loads libpam without RTLD_DEEPBIND when told so, which a sanitized program needs.
UID_WRAPPER_DISABLE_DEEPBIND=1
export UID_WRAPPER_DISABLE_DEEPBIND
# A sanitized program wants its runtime first; the preloaded wrapper comes before it here.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
export ASAN_OPTIONS
PYXLE_TEST_PASSWORD=$password PYXLE_TEST_PASSDB=$work/passdb PAM_WRAPPER=1 \
    PAM_WRAPPER_SERVICE_DIR="$work/services" LD_PRELOAD="$wrapper" exec "$@"
