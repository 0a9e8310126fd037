// The registry functions over the hive file: each call reads the latest file; a change is a
// read-modify-write of it (see store.cpp).
#include "platform/registry.h"
#include "platform/registry/file.h"
#include "platform/registry/registry_private.h"
#include "platform/registry/store.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

namespace pyxle::platform {

// The table is built at the first call and lives until exit. Each later call yields the same one,
// which is how the reset hook can empty it and restart its ids.
Handles& OpenKeys() {
    static Handles handles;
    return handles;
}

namespace {

using regfile::Hive;
using regfile::Key;

// The range takes in values that registry.h gives no name, such as 0x80000004. Ids from NewHandle
// start at 0x1000, far below it.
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
    // HKEY_CURRENT_USER lies in this range too, so it has to be dealt with before this test or it
    // would be refused.
    if (IsPredefined(key)) return ERROR_ACCESS_DENIED;
    auto it = OpenKeys().open.find(uintptr_t(key));
    // A null, closed or never issued handle ends here, since none of them has an entry in the
    // table.
    if (it == OpenKeys().open.end()) return ERROR_INVALID_HANDLE;
    *path = it->second.path;
    *access = it->second.access;
    return ERROR_SUCCESS;
}

// `base` and `subKey` joined, checked.
LONG JoinPath(const std::string& base, LPCSTR subKey, std::string* path) {
    *path = base;
    if (subKey && *subKey) {
        // The root's path is "", so a separator there would make an empty first component. "A"
        // with "B" gives "A\B", while "" with "B" gives just "B".
        if (!path->empty()) path->push_back('\\');
        path->append(subKey);
    }
    // The check is on the joined path, so the depth limit counts from the root and not from
    // `base`.
    return regfile::IsValidKeyPath(*path) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

// Ids run 0x1000, 0x1004, 0x1008 and closing a key does not free its id, so a stale handle fails
// instead of reaching another key. The entry holds a path, not a pointer to a Key, because each
// call loads a hive of its own.
HKEY NewHandle(const std::string& path, REGSAM access) {
    Handles& s = OpenKeys();
    uintptr_t id = s.next;
    s.next += 4;
    s.open[id] = OpenKey{path, access};
    return HKEY(id);
}

// Runs `body`, answering ERROR_NOT_ENOUGH_MEMORY when memory runs out on the way.
template <typename Body> LONG Guarded(Body body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// Sets or removes one value and writes the hive.
LONG Change(HKEY key, LPCSTR name, bool remove, DWORD type, const BYTE* data, DWORD size) {
    std::string path;
    REGSAM access = 0;
    if (LONG error = Resolve(key, &path, &access)) return error;
    // The rights are those recorded when the handle was made. KEY_WRITE (0x20006) contains the
    // 0x0002 bit and passes; KEY_READ (0x20019) does not.
    if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    std::string valueName = name ? name : "";
    if (!regfile::IsValidValueName(valueName)) return ERROR_INVALID_PARAMETER;
    // The key is looked up inside the callback because only there is the hive the latest one, read
    // under the folder lock.
    return regstore::Update([&](Hive& hive, bool* write) -> LONG {
        if (remove) {
            Key* k = hive.Find(path);
            // The error makes Update return without writing, so a vanished key and a missing value
            // both leave the file as it was.
            if (!k || !k->Remove(valueName)) return ERROR_FILE_NOT_FOUND;
        } else {
            bool created = false;
            // Again, if another process deleted it; the keys above it are implied by its section.
            Key& k = hive.Ensure(path, false, &created);
            k.Set(valueName, type, data, size);
        }
        *write = true;
        return ERROR_SUCCESS;
    });
}

LONG CreateKey(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result,
               LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
    std::string base, path;
    REGSAM baseAccess = 0;
    if (LONG error = Resolve(key, &base, &baseAccess)) return error;
    if (LONG error = JoinPath(base, subKey, &path)) return error;

    bool isNew = false;
    // The root needs no lookup and is reported as an existing key.
    if (!path.empty()) {
        // Most calls find the key and need no lock and no write.
        regstore::Snapshot snap = regstore::Load();
        if (const Key* k = snap.hive.Find(path)) {
            // The lookup ignores case, so the handle takes over the spelling the hive holds.
            path = k->path;
        } else {
            // This right matters only when the key is missing; an existing one opens through a
            // base handle without it.
            if (!(baseAccess & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
            LONG error = regstore::Update([&](Hive& hive, bool* write) -> LONG {
                // The first lookup ran without the lock, so it is repeated here. Returning with
                // *write still false spares the file a rewrite.
                if (const Key* existing = hive.Find(path)) {
                    path = existing->path; // made by another process meanwhile
                    return ERROR_SUCCESS;
                }
                isNew = true;
                *write = true;
                // The path is copied out because the hive, and the Key in it, is gone once Update
                // returns.
                path = hive.Ensure(path, false, &isNew).path; // parents implied
                return ERROR_SUCCESS;
            });
            if (error) return error;
        }
    }
    *result = NewHandle(path, access);
    if (disposition) *disposition = isNew ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

// Unlike CreateKey this changes nothing in the file: a missing key is an error. `access` is stored
// with the handle for later calls to check.
LONG OpenKeyAt(HKEY key, LPCSTR subKey, REGSAM access, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string base, path;
    REGSAM baseAccess = 0;
    if (LONG error = Resolve(key, &base, &baseAccess)) return error;
    if (LONG error = JoinPath(base, subKey, &path)) return error;
    if (!path.empty()) {
        regstore::Snapshot snap = regstore::Load();
        const Key* k = snap.hive.Find(path);
        if (!k) return ERROR_FILE_NOT_FOUND;
        path = k->path;
    }
    *result = NewHandle(path, access);
    return ERROR_SUCCESS;
}

LONG QueryValue(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    // `data` without `size` is refused, as the room in the buffer would be unknown.
    if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
    std::string path;
    REGSAM access = 0;
    if (LONG error = Resolve(key, &path, &access)) return error;
    if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;

    regstore::Snapshot snap = regstore::Load();
    const Key* k = snap.hive.Find(path);
    // A key deleted since it was opened answers like a missing value.
    const regfile::Value* v = k ? k->Find(name ? name : "") : nullptr;
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (type) *type = v->type;
    DWORD needed = DWORD(v->data.size());
    if (!size) return ERROR_SUCCESS;
    // *size is both input and output, so the room is saved before it is overwritten. With 4 bytes
    // of room and a value of 6, *size becomes 6, the answer is ERROR_MORE_DATA and the buffer
    // stays untouched.
    DWORD room = *size;
    *size = needed;
    if (!data) return ERROR_SUCCESS;
    if (room < needed) return ERROR_MORE_DATA;
    // An empty value may have a null data pointer, which memcpy must not be given.
    if (needed) std::memcpy(data, v->data.data(), needed);
    return ERROR_SUCCESS;
}

} // namespace
} // namespace pyxle::platform

using namespace pyxle::platform;

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD options, REGSAM access,
                     LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
    return Guarded([&] { return CreateKey(key, subKey, options, access, result, disposition); });
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
    return Guarded([&] { return OpenKeyAt(key, subKey, access, result); });
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size) {
    return Guarded([&] { return QueryValue(key, name, reserved, type, data, size); });
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    // Null `data` with size 0 passes and stores an empty value.
    if (!data && size) return ERROR_INVALID_PARAMETER;
    if (size > regfile::kMaxFileBytes) return ERROR_NOT_ENOUGH_MEMORY; // could never fit the file
    return Guarded([&] { return Change(key, name, false, type, data, size); });
}

LONG RegDeleteValueA(HKEY key, LPCSTR name) {
    return Guarded([&] { return Change(key, name, true, 0, nullptr, 0); });
}

LONG RegCloseKey(HKEY key) {
    // Predefined keys have no entry to erase; closing one succeeds and it stays usable.
    if (IsPredefined(key)) return ERROR_SUCCESS;
    // Closing the same handle twice answers ERROR_INVALID_HANDLE the second time, as nothing is
    // left to erase.
    return OpenKeys().open.erase(uintptr_t(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
