# The saver's settings the benches run with, sourced by them: `saver_settings DIR` makes
# DIR/default (an empty registry of its own: the defaults) and DIR/fullest (5 stars, 7 planets),
# each a folder to give the saver as XDG_CONFIG_HOME.
saver_settings() {
    mkdir -p "$1/default" "$1/fullest/pyxle"
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvantis\\Pyxle]\n"sprite 1 count"=dword:00000005\n"sprite 2 count"=dword:00000007\n' \
        >"$1/fullest/pyxle/registry.reg"
}
