# shellcheck shell=sh
# Sourced by the scripts that run the saver: its settings, its leak check's suppressions, its
# frame report and the PAM account of its password. Expects `here` (the source tree's root).
#   use_settings DIR [KEY VALUE...]   XDG_CONFIG_HOME=DIR, with a registry of VALUEs under KEY
#   saver_settings DIR                DIR/default and DIR/fullest, the benches' settings
#   suppress_library_leaks / frame_report FILE / pam_account DIR
[ -z "${_lib_saver:-}" ] || return 0
_lib_saver=1

# The registry keys of the saver's settings and of the desktop's (the password's).
saver_key='Software\Corvantis\Pyxle'
# shellcheck disable=SC2034 # read by the callers
desktop_key='Control Panel\Desktop'
# The fullest settings: 5 stars, 7 planets.
fullest_1='"sprite 1 count"=dword:00000005'
fullest_2='"sprite 2 count"=dword:00000007'

# write_registry DIR KEY VALUE...: DIR/pyxle/registry.reg, the registry of the saver run with
# XDG_CONFIG_HOME=DIR, holding the VALUEs ("name"=data lines) under HKEY_CURRENT_USER\KEY.
write_registry() {
    mkdir -p "$1/pyxle"
    {
        printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\%s]\n' "$2"
        shift 2
        printf '%s\n' "$@"
    } >"$1/pyxle/registry.reg"
}

# use_settings DIR [KEY VALUE...]: the saver's settings in DIR (exported as XDG_CONFIG_HOME):
# an empty registry of its own (the defaults), or one of VALUEs under KEY.
use_settings() {
    XDG_CONFIG_HOME=$1
    export XDG_CONFIG_HOME
    mkdir -p "$1"
    [ $# -lt 3 ] || write_registry "$@"
}

# saver_settings DIR: DIR/default (an empty registry of its own: the defaults) and DIR/fullest
# (5 stars, 7 planets), each a folder to give the saver as XDG_CONFIG_HOME.
saver_settings() {
    mkdir -p "$1/default"
    write_registry "$1/fullest" "$saver_key" "$fullest_1" "$fullest_2"
}

# suppress_library_leaks: a sanitized build's leak check leaves out what libraries keep.
suppress_library_leaks() {
    LSAN_OPTIONS="suppressions=$here/tests/integration/saver_xvfb.lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    export LSAN_OPTIONS
}

# frame_report FILE: "FRAMES MEAN LONGEST" of the last frame report (PYXLE_REPORT_FRAMES=1) in
# the program's output FILE, or nothing.
frame_report() {
    sed -n 's/^pyxle: \([0-9]*\) frames, mean period \([0-9.]*\) ms, longest \([0-9]*\) ms$/\1 \2 \3/p' \
        "$1" | tail -n 1
}

# pam_account DIR: the PAM set-up of tests/pam/run_with_pam_wrapper.sh in DIR, whose test
# account's password it sets in `password`; exits 77 (skipped) where pam_wrapper is missing,
# 1 when the set-up fails.
# shellcheck disable=SC2034 # `password` is read by the callers
pam_account() {
    sh "$here/tests/pam/run_with_pam_wrapper.sh" "$1" true
    case $? in
    0) ;;
    77) echo "SKIPPED: pam_wrapper is not installed (scripts/deps.sh test installs libpam-wrapper)"
        exit 77 ;;
    *) echo "FAILED: the pam_wrapper set-up"; exit 1 ;;
    esac
    password=opensésame # the one run_with_pam_wrapper.sh gives the test account
}
