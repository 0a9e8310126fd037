// Where the hive file is, and its reading and writing.
#pragma once

#include "platform/registry/file.h"

#include <functional>
#include <string>

namespace pyxle::platform::regstore {

// The hive as the file holds it now: empty when there is no file, or when the file cannot be
// read or is not understood in full (then `damaged`).
struct Snapshot {
    regfile::Hive hive;
    bool damaged = false;
};
Snapshot Load();

// Read-modify-write of the latest file under an exclusive lock of its folder, so that no change
// made by another process in the meantime is lost. `change` edits the hive and sets *write when
// the file must be written; its error, if any, is answered and nothing is written. A damaged file
// is kept aside before it is replaced.
LONG Update(const std::function<LONG(regfile::Hive&, bool* write)>& change);

// Back to the state tests start from: a registry of its own in a temporary folder, made when
// first used and removed at the next reset, so that tests never reach the user's own file.
void ResetLocation();

// The file of a real run: $XDG_CONFIG_HOME/pyxle/registry.reg when XDG_CONFIG_HOME is absolute,
// else $HOME/.config/pyxle/registry.reg (the home folder of the user's account when HOME is not
// absolute); "" when there is no home at all.
std::string UserFilePath();
// Goes back to that file, for tests of it (with XDG_CONFIG_HOME pointing somewhere harmless).
void UseUserFile();
// Goes to the file at `path`, for tests; "" is no registry at all.
void UseFile(const std::string& path);
// A new folder under $TMPDIR (or /tmp), removed at the next reset and at exit; "" when none can
// be made.
std::string MakeTempFolder();

} // namespace pyxle::platform::regstore
