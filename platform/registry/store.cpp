// The hive file: where it lives, reading it whole, and replacing it through a synced temporary
// file renamed over it while its folder is locked.
#include "platform/registry/store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pyxle::platform::regstore {
namespace {

using regfile::Hive;

enum class Where {
    User,      // $XDG_CONFIG_HOME/pyxle/registry.reg, the place of a real run
    Temporary, // a temporary folder of its own, made when first used
    File,      // a file chosen by a test; "" is no registry at all
};

struct Location {
    Where where = Where::User;
    std::string file;
    std::vector<std::string> tempFolders; // removed at reset and at exit

    ~Location() { RemoveTempFolders(); }

    void RemoveTempFolders() {
        for (const std::string& folder : tempFolders) {
            std::error_code ignored;
            // A test may have taken the rights away to make the file unreadable.
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
            std::filesystem::permissions(folder + "/registry.reg",
                                         std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ignored);
            std::filesystem::remove_all(folder, ignored);
        }
        tempFolders.clear();
    }
};

Location& State() {
    static Location location;
    return location;
}

bool IsAbsolute(const char* path) {
    return path && path[0] == '/';
}

} // namespace

std::string MakeTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(IsAbsolute(tmp) ? tmp : "/tmp") + "/pyxle-registry-XXXXXX";
    if (!mkdtemp(pattern.data())) return std::string();
    State().tempFolders.push_back(pattern);
    return pattern;
}

std::string UserFilePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (IsAbsolute(config)) return std::string(config) + "/pyxle/registry.reg";
    const char* home = std::getenv("HOME");
    if (!IsAbsolute(home)) {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!IsAbsolute(home)) return std::string();
    return std::string(home) + "/.config/pyxle/registry.reg";
}

void UseUserFile() {
    State().where = Where::User;
    State().file.clear();
}

void UseFile(const std::string& path) {
    State().where = Where::File;
    State().file = path;
}

namespace {

// The file in use; "" when there is none (reads find nothing, writes are refused).
std::string FilePath() {
    Location& s = State();
    switch (s.where) {
    case Where::User:
        return UserFilePath();
    case Where::Temporary:
        if (s.file.empty()) {
            std::string folder = MakeTempFolder();
            if (folder.empty()) return std::string();
            s.file = folder + "/registry.reg";
        }
        return s.file;
    case Where::File:
        return s.file;
    }
    return std::string();
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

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

// The whole file when it is a regular file of at most kMaxFileBytes; *missing when it is not
// there at all.
bool ReadWholeFile(const std::string& path, std::string* text, bool* missing) {
    *missing = false;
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

Snapshot LoadFrom(const std::string& path) {
    Snapshot snap;
    if (path.empty()) return snap;
    std::string text;
    bool missing = false;
    if (!ReadWholeFile(path, &text, &missing)) {
        snap.damaged = !missing;
        return snap;
    }
    if (!regfile::ParseHive(text, &snap.hive)) {
        snap.hive = Hive();
        snap.damaged = true;
    }
    return snap;
}

LONG MakeFolders(const std::string& folder) {
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return ErrorFromErrno(errno);
    }
    return ERROR_SUCCESS;
}

// An exclusive lock of the folder while it is open. Where the file system has no locks, the
// change goes ahead unlocked.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd < 0) error = ErrorFromErrno(errno);
        while (fd >= 0 && flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (fd >= 0) close(fd); // drops the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    int fd;
    LONG error = ERROR_SUCCESS;
};

// Tells the user on stderr, as nothing else would: the settings read as defaults from now on.
void ReportKeptAside(const std::string& path, const std::string& aside) {
    std::fprintf(stderr,
                 "pyxle: the registry file %s could not be read; it is kept as %s and a new one "
                 "is started\n",
                 path.c_str(), aside.c_str());
}

// Keeps a damaged file as path.bad, or path.bad.N with the first N not taken.
LONG KeepAside(const std::string& path) {
    for (int n = 0; n < 1000; ++n) {
        char suffix[16] = ".bad";
        if (n) std::snprintf(suffix, sizeof suffix, ".bad.%d", n);
        std::string aside = path + suffix;
        if (link(path.c_str(), aside.c_str()) == 0) {
            ReportKeptAside(path, aside);
            return ERROR_SUCCESS;
        }
        if (errno == ENOENT) return ERROR_SUCCESS; // gone already: nothing to keep
        if (errno == EEXIST) continue;
        // No hard link possible here: move it instead, to a name that is not taken.
        struct stat st;
        if (lstat(aside.c_str(), &st) == 0) continue;
        if (rename(path.c_str(), aside.c_str()) != 0) return ErrorFromErrno(errno);
        ReportKeptAside(path, aside);
        return ERROR_SUCCESS;
    }
    return ERROR_CANTWRITE;
}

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

LONG Store(const std::string& path, const std::string& folder, const Snapshot& snap) {
    std::string text = regfile::FormatHive(snap.hive);
    if (text.size() > regfile::kMaxFileBytes) return ERROR_NOT_ENOUGH_MEMORY;
    if (snap.damaged) {
        if (LONG error = KeepAside(path)) return error;
    }
    std::string temp = path + ".tmp.XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return ErrorFromErrno(errno);
    bool ok = WriteAll(fd, text) && fsync(fd) == 0;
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
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return ERROR_SUCCESS;
}

} // namespace

Snapshot Load() {
    return LoadFrom(FilePath());
}

LONG Update(const std::function<LONG(Hive&, bool* write)>& change) {
    std::string path = FilePath();
    if (path.empty()) return ERROR_ACCESS_DENIED;
    std::string folder = FolderOf(path);
    if (LONG error = MakeFolders(folder)) return error;
    FolderLock lock(folder);
    if (lock.error) return lock.error;
    Snapshot snap = LoadFrom(path);
    bool write = false;
    if (LONG error = change(snap.hive, &write)) return error;
    return write ? Store(path, folder, snap) : ERROR_SUCCESS;
}

void ResetLocation() {
    Location& s = State();
    s.RemoveTempFolders();
    s.where = Where::Temporary;
    s.file.clear();
}

} // namespace pyxle::platform::regstore
