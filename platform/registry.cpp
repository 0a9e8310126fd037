// The registry functions over the hive file: each call reads the file, a change writes it anew
// through a synced temporary file renamed over the old one.
#include "platform/registry.h"
#include "platform/detail/registry_file.h"
#include "platform/detail/reset.h"
#include "platform/testing.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace pyxle::platform {
namespace {

using regfile::Hive;
using regfile::Key;

// An open handle holds a path and not a pointer into a hive, because each call loads a hive of its
// own and drops it on return. The key can therefore vanish from the file while its handle stays
// valid.
struct OpenKey {
    std::string path;
    // The rights asked for when the handle was made. Later calls test bits of this value; the file
    // holds no rights.
    REGSAM access;
};

struct RegistryState {
    // While true, fileOverride alone decides the path, even when it is empty, and the environment
    // is not consulted.
    bool overridden = false;              // by the test hooks
    std::string fileOverride;             // "": no registry file at all
    std::vector<std::string> tempFolders; // made by TestUseTemporaryRegistry, removed at reset
    std::unordered_map<uintptr_t, OpenKey> handles;
    // Grows by 4 with each handle and starts over only in ResetRegistry, so the number of a closed
    // key is not given out again before then.
    uintptr_t nextHandle = 0x1000;
};

RegistryState& State() {
    static RegistryState state;
    return state;
}

bool IsAbsolute(const char* path) {
    return path && path[0] == '/';
}

// Worked out anew on each call, so a changed environment or override takes effect at the next
// registry call. An empty result means there is no file: Load then gives an empty hive and Store
// refuses to write.
std::string FilePath() {
    RegistryState& s = State();
    if (s.overridden) return s.fileOverride;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (IsAbsolute(config)) return std::string(config) + "/pyxle/registry.reg";
    const char* home = std::getenv("HOME");
    if (!IsAbsolute(home)) {
        // The passwd entry is the last resort when HOME is unset or relative. It may be null for a
        // user id without an entry, which ends in the empty path below.
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!IsAbsolute(home)) return std::string();
    return std::string(home) + "/.config/pyxle/registry.reg";
}

// Maps the errno of a failed file step. A full disk (ENOSPC), for one, falls to the default and
// becomes ERROR_CANTWRITE.
LONG ErrorFromErrno(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_CANTWRITE;
    }
}

// The hive as the file holds it now. A file that cannot be read or is not understood in full
// gives an empty hive and is marked damaged.
struct Snapshot {
    Hive hive;
    // Stays false for a missing file: that is an ordinary empty hive with nothing to keep aside.
    bool damaged = false;
};

// On failure, `*missing` tells a file that is not there from one that could not be read; Load
// marks only the latter damaged. The text is of use only when the result is true.
bool ReadWholeFile(const std::string& path, std::string* text, bool* missing) {
    *missing = false;
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the S_ISREG test below
    // then refuses it.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *missing = errno == ENOENT || errno == ENOTDIR;
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              uint64_t(st.st_size) <= regfile::kMaxFileBytes;
    // Room for one byte more than fstat told, then up to one past the limit if it grew.
    if (ok) text->resize(size_t(st.st_size) + 1);
    size_t got = 0;
    while (ok) {
        // For a file of 100 bytes the buffer has 101, so the first read can give 100 and the next
        // finds the end without growing it. A full buffer means the file grew after fstat.
        if (got == text->size()) {
            if (got > regfile::kMaxFileBytes) break;
            text->resize(regfile::kMaxFileBytes + 1);
        }
        ssize_t n = read(fd, text->data() + got, text->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fd);
    text->resize(got);
    return ok && got <= regfile::kMaxFileBytes;
}

Snapshot Load(const std::string& path) {
    Snapshot snap;
    if (path.empty()) return snap;
    std::string text;
    bool missing = false;
    if (!ReadWholeFile(path, &text, &missing)) {
        snap.damaged = !missing;
        return snap;
    }
    if (!regfile::ParseHive(text, &snap.hive)) {
        // ParseHive may have filled in keys before it met the bad line, so the partial hive is
        // thrown away.
        snap.hive = Hive();
        snap.damaged = true;
    }
    return snap;
}

// Creates each level in turn, open to the owner only. For "/a/b" it makes "/a" at 2 and "/a/b" at
// 4; starting at 1 skips the leading slash. Levels that exist are passed over, and an empty folder
// makes nothing.
LONG MakeFolders(const std::string& folder) {
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return ErrorFromErrno(errno);
    }
    return ERROR_SUCCESS;
}

// Keeps a damaged file as path.bad, or path.bad.N with the first N not taken.
LONG KeepAside(const std::string& path) {
    for (int n = 0; n < 1000; ++n) {
        std::string aside = path + ".bad" + (n ? "." + std::to_string(n) : std::string());
        // A hard link fails if the name is taken, so no earlier copy is overwritten, and the file
        // also stays at `path` until Store renames the new one over it.
        if (link(path.c_str(), aside.c_str()) == 0) return ERROR_SUCCESS;
        if (errno == ENOENT) return ERROR_SUCCESS; // gone already: nothing to keep
        if (errno == EEXIST) continue;
        // No hard links here: move it instead, to a name that is not taken.
        struct stat st;
        // rename would silently replace an existing file, hence this look first. lstat also sees a
        // symbolic link whose target is gone.
        if (lstat(aside.c_str(), &st) == 0) continue;
        if (rename(path.c_str(), aside.c_str()) == 0) return ERROR_SUCCESS;
        return ErrorFromErrno(errno);
    }
    return ERROR_CANTWRITE;
}

// write may take only part of the text, so it goes on from `done` until all is written.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

LONG Store(const std::string& path, const Snapshot& before, const Hive& hive) {
    if (path.empty()) return ERROR_ACCESS_DENIED;
    std::string text = regfile::FormatHive(hive);
    // Load would call a larger file damaged and show it as empty. The test comes before any step
    // on disk, so the old file stays as it is.
    if (text.size() > regfile::kMaxFileBytes) return ERROR_NOT_ENOUGH_MEMORY;
    std::string folder = path.substr(0, path.rfind('/'));
    if (LONG error = MakeFolders(folder)) return error;
    if (before.damaged) {
        if (LONG error = KeepAside(path)) return error;
    }
    // The temporary file is in the target's folder because rename cannot cross file systems.
    std::string temp = path + ".tmp.XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return ErrorFromErrno(errno);
    // The data is synced before the rename; otherwise a crash could leave the new name on a file
    // whose contents never reached the disk.
    bool ok = WriteAll(fd, text) && fsync(fd) == 0;
    // Saved at once, since the close and unlink below can change errno.
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        return ErrorFromErrno(error);
    }
    // Syncing the folder makes the rename itself last through a crash. A failure here is not
    // reported, as the new file is already in place.
    int dir = open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return ERROR_SUCCESS;
}

bool IsPredefined(HKEY key) {
    uintptr_t v = uintptr_t(key);
    return v >= 0x80000000u && v <= 0x80000006u;
}

// The path and rights of an open key (HKEY_CURRENT_USER is the root with every right).
LONG Resolve(HKEY key, std::string* path, REGSAM* access) {
    if (key == HKEY_CURRENT_USER) {
        path->clear();
        *access = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    // Tested before the table, so other predefined roots answer ERROR_ACCESS_DENIED and not
    // ERROR_INVALID_HANDLE.
    if (IsPredefined(key)) return ERROR_ACCESS_DENIED;
    auto it = State().handles.find(uintptr_t(key));
    if (it == State().handles.end()) return ERROR_INVALID_HANDLE;
    *path = it->second.path;
    *access = it->second.access;
    return ERROR_SUCCESS;
}

// `base` and `subKey` joined, checked.
LONG JoinPath(const std::string& base, LPCSTR subKey, std::string* path) {
    *path = base;
    // No separator is put after the empty root path: "A" under the root stays "A", under "B" it
    // becomes "B\A". A `subKey` with a leading or trailing backslash leaves an empty part, which
    // IsValidKeyPath refuses.
    if (subKey && *subKey) {
        if (!path->empty()) path->push_back('\\');
        path->append(subKey);
    }
    return regfile::IsValidKeyPath(*path) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

HKEY NewHandle(const std::string& path, REGSAM access) {
    RegistryState& s = State();
    uintptr_t id = s.nextHandle;
    s.nextHandle += 4;
    s.handles[id] = OpenKey{path, access};
    return HKEY(id);
}

// Sets or removes one value and writes the hive.
LONG Change(HKEY key, LPCSTR name, bool remove, DWORD type, const BYTE* data, DWORD size) {
    std::string path;
    REGSAM access = 0;
    if (LONG error = Resolve(key, &path, &access)) return error;
    if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    std::string valueName = name ? name : "";
    if (!regfile::IsValidValueName(valueName)) return ERROR_INVALID_PARAMETER;

    std::string file = FilePath();
    Snapshot snap = Load(file);
    if (remove) {
        Key* k = snap.hive.Find(path);
        // Nothing is written when there is nothing to remove. A damaged file gives an empty hive,
        // so a delete leaves it untouched.
        if (!k || !k->Remove(valueName)) return ERROR_FILE_NOT_FOUND;
    } else {
        bool created = false;
        Key& k = snap.hive.Ensure(path, true, &created); // again, if another process deleted it
        k.Set(valueName, type, data, size);
    }
    return Store(file, snap, snap.hive);
}

} // namespace

// Handles from before the reset must not be used afterwards: numbering restarts, so an old number
// can come to name another key.
void ResetRegistry() {
    RegistryState& s = State();
    s.handles.clear();
    s.nextHandle = 0x1000;
    s.overridden = false;
    s.fileOverride.clear();
    for (const std::string& folder : s.tempFolders) {
        std::error_code ignored;
        // Emptying a folder needs write and search rights on it, so the owner's rights are added
        // first. The error_code forms do not throw, and a failure does not stop the loop.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(folder, ignored);
    }
    s.tempFolders.clear();
}

} // namespace pyxle::platform

using namespace pyxle::platform;

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD options, REGSAM access,
                     LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
    std::string base, path;
    REGSAM baseAccess = 0;
    if (LONG error = Resolve(key, &base, &baseAccess)) return error;
    if (LONG error = JoinPath(base, subKey, &path)) return error;

    std::string file = FilePath();
    Snapshot snap = Load(file);
    Key* existing = path.empty() ? nullptr : snap.hive.Find(path);
    // The root counts as existing without a look at the file, so opening it writes nothing.
    bool isNew = !path.empty() && !existing;
    if (isNew) {
        // The parent's right matters only when a key is really created; an existing key opens
        // without it.
        if (!(baseAccess & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        bool created = false;
        Key& k = snap.hive.Ensure(path, true, &created);
        // Takes the stored spelling: with "Software" in the hive, a request for "SOFTWARE\New"
        // gives "Software\New".
        path = k.path;
        // The handle is made only after the file is written, so a failed write leaves `*result`
        // null.
        if (LONG error = Store(file, snap, snap.hive)) return error;
    } else if (existing) {
        path = existing->path;
    }
    *result = NewHandle(path, access);
    if (disposition) *disposition = isNew ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string base, path;
    REGSAM baseAccess = 0;
    if (LONG error = Resolve(key, &base, &baseAccess)) return error;
    if (LONG error = JoinPath(base, subKey, &path)) return error;
    if (!path.empty()) {
        Snapshot snap = Load(FilePath());
        Key* k = snap.hive.Find(path);
        if (!k) return ERROR_FILE_NOT_FOUND;
        path = k->path;
    }
    *result = NewHandle(path, access);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size) {
    if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
    std::string path;
    REGSAM access = 0;
    if (LONG error = Resolve(key, &path, &access)) return error;
    if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;

    Snapshot snap = Load(FilePath());
    Key* k = snap.hive.Find(path);
    const regfile::Value* v = k ? k->Find(name ? name : "") : nullptr;
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (type) *type = v->type;
    DWORD needed = DWORD(v->data.size());
    if (!size) return ERROR_SUCCESS;
    // The caller's room is read before `*size` is overwritten with the size needed. For a 4-byte
    // value and room for 2, `*size` becomes 4, nothing is copied and the answer is
    // ERROR_MORE_DATA.
    DWORD room = *size;
    *size = needed;
    if (!data) return ERROR_SUCCESS;
    if (room < needed) return ERROR_MORE_DATA;
    if (needed) std::memcpy(data, v->data.data(), needed);
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    // Null `data` with size 0 is accepted and stores an empty value.
    if (!data && size) return ERROR_INVALID_PARAMETER;
    return Change(key, name, false, type, data, size);
}

LONG RegDeleteValueA(HKEY key, LPCSTR name) {
    return Change(key, name, true, 0, nullptr, 0);
}

LONG RegCloseKey(HKEY key) {
    // Predefined keys have no entry in the table, so closing them succeeds and changes nothing.
    // Closing another handle twice answers ERROR_INVALID_HANDLE.
    if (key == HKEY_CURRENT_USER || IsPredefined(key)) return ERROR_SUCCESS;
    return State().handles.erase(uintptr_t(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

std::string TestUseTemporaryRegistry() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(IsAbsolute(tmp) ? tmp : "/tmp") + "/pyxle-registry-XXXXXX";
    RegistryState& s = State();
    s.overridden = true;
    s.fileOverride.clear(); // without a folder, no registry at all
    // mkdtemp replaces the X's in place, so `pattern` then holds the real folder name. The
    // registry file is not created yet, so the hive starts empty.
    if (mkdtemp(pattern.data())) {
        s.tempFolders.push_back(pattern);
        s.fileOverride = pattern + "/registry.reg";
    }
    return s.fileOverride;
}

// An empty `path` leaves no registry: reads find no values and writes are refused. Handles already
// open stay valid and now apply to the new file.
void TestUseRegistryFile(const std::string& path) {
    State().overridden = true;
    State().fileOverride = path;
}
