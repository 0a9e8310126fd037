// Global memory, the tick count, last-error value and compiled-in resources.
#include "platform/kernel.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/kernel_private.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace pyxle::platform {

MemoryState& Memory() {
    static MemoryState state;
    return state;
}

ResourceState& Resources() {
    static ResourceState state;
    return state;
}

namespace {

DWORD gLastError = 0;

// Moveable handles are odd numbers, which no allocation's address ever is.
HGLOBAL NewMoveableHandle() {
    MemoryState& m = Memory();
    // The step of two keeps handles distinct although the low bit is forced on: with a step of
    // one, 2 and 3 would both become 3.
    m.nextMoveable += 2;
    return HGLOBAL(m.nextMoveable | 1);
}

bool PlannedFailure() {
    MemoryState& m = Memory();
    m.allocations++;
    if (m.failCountdown <= 0) return false;
    // Fails exactly one attempt and then switches itself off. A countdown of 3 lets two attempts
    // through (3 to 2, 2 to 1) and fails the third (1 to 0); at 0 nothing more fails. Each call
    // counts as an attempt, so call it once per allocation.
    return --m.failCountdown == 0;
}

Block* FindBlock(HGLOBAL handle) {
    auto it = Memory().blocks.find(handle);
    return it == Memory().blocks.end() ? nullptr : &it->second;
}

// ---- Resources

// The canonical spelling of an id or name: "#n" for ids (also for names that read "#n").
std::string IdName(unsigned long id) {
    char text[16];
    std::snprintf(text, sizeof text, "#%lu", id);
    return text;
}

std::string Canonical(LPCSTR idOrName) {
    // This test has to come first: an id is a small number in a pointer's clothing and must not be
    // read as a string.
    if (IS_INTRESOURCE(idOrName)) return IdName(uintptr_t(idOrName));
    std::string s(idOrName);
    if (s.size() > 1 && s[0] == '#') {
        char* end = nullptr;
        unsigned long v = std::strtoul(s.c_str() + 1, &end, 10);
        // "#12" and "#012" both become "#12", the same as the id 12. "#70000" is beyond 16 bits
        // and "#12a" has trailing text, so both stay names.
        if (*end == '\0' && v <= 0xffff) return IdName(v);
    }
    // Only ASCII letters are folded, whatever the locale: "Logo" and "LOGO" match, other bytes
    // must be equal.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

} // namespace

Resource MakeResource(HMODULE module, const char* type, const char* name, const void* data,
                      DWORD size) {
    // Type and name are made canonical once here, so FindResourceA can compare plain strings. The
    // data is referred to, not copied, and must outlive the entry.
    return Resource{module, Canonical(type), Canonical(name), data, size, {}};
}

} // namespace pyxle::platform

using namespace pyxle::platform;

// ---- Global memory

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (PlannedFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // At least one byte is requested, since malloc(0) may return null and would look like a
    // failure. The recorded size stays 0, which is what GlobalSize answers.
    void* data = (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1)
                                         : std::malloc(bytes ? bytes : 1);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HGLOBAL handle = (flags & GMEM_MOVEABLE) ? NewMoveableHandle() : HGLOBAL(data);
    Memory().blocks[handle] = Block{data, bytes, flags, 0};
    return handle;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags) {
    Block* block = FindBlock(handle);
    // A locked moveable block is refused because realloc could move the bytes away from a pointer
    // that GlobalLock handed out. Fixed blocks pass, and their address may change.
    if (!block || (block->locks > 0 && (block->flags & GMEM_MOVEABLE))) {
        SetLastError(block ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Tested before realloc, so a planned failure leaves the block and its record as they were.
    if (PlannedFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* data = std::realloc(block->data, bytes ? bytes : 1);
    // When realloc fails the old memory is still valid and the record still points to it, so the
    // caller keeps a usable block.
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Clears just the added part: growing from 10 to 16 bytes clears bytes 10 to 15. It needs the
    // old size, so it must come before the record is replaced.
    if ((flags & GMEM_ZEROINIT) && bytes > block->size)
        std::memset(static_cast<char*>(data) + block->size, 0, bytes - block->size);
    // The block keeps the flags it was allocated with; the flags passed here matter only for
    // zeroing.
    Block moved{data, bytes, block->flags, block->locks};
    if (block->flags & GMEM_MOVEABLE) {
        *block = moved;
        return handle;
    }
    // A fixed block is filed under its address, so it needs a new key. Erase comes before insert:
    // if realloc returned the same address, the other order would delete the new entry. The record
    // was copied to moved first, because block dangles after the erase.
    Memory().blocks.erase(handle);
    Memory().blocks[HGLOBAL(data)] = moved;
    return HGLOBAL(data);
}

LPVOID GlobalLock(HGLOBAL handle) {
    Block* block = FindBlock(handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Only moveable blocks count locks, and each lock needs its own GlobalUnlock. For a fixed
    // block the count stays 0, so GlobalUnlock answers FALSE straight away.
    if (block->flags & GMEM_MOVEABLE) block->locks++;
    return block->data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
    Block* block = FindBlock(handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Surplus unlocks stop at 0 instead of wrapping the count.
    if (block->locks > 0) block->locks--;
    return block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    auto it = Memory().blocks.find(handle);
    if (it == Memory().blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return handle;
    }
    std::free(it->second.data);
    Memory().blocks.erase(it);
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL handle) {
    Block* block = FindBlock(handle);
    return block ? block->size : 0;
}

// ---- Time and errors

DWORD GetTickCount() {
    return ClockNow();
}
DWORD GetLastError() {
    return gLastError;
}
void SetLastError(DWORD error) {
    // Successful calls here do not reset the value, so it says something only right after a call
    // that reported failure.
    gLastError = error;
}

// ---- Resources

namespace {
// The one module of this process: the program and the engine linked into it.
HINSTANCE__ gProgramModule;
} // namespace

HMODULE GetModuleHandleA(LPCSTR) {
    return &gProgramModule;
}

void RegisterModuleResources(HMODULE module, const ResourceEntry* table, size_t count) {
    for (size_t i = 0; i < count; i++)
        Resources().program.push_back(
            MakeResource(module, table[i].type, table[i].name, table[i].data, table[i].size));
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!module) module = GetModuleHandleA(nullptr);
    std::string wantType = Canonical(type), wantName = Canonical(name);
    bool typeSeen = false;
    auto matches = [&](const Resource& r) {
        if (r.module != module || r.type != wantType) return false;
        // Set before the name is compared, so that a failed search can tell a missing type from a
        // missing name. It covers both lists searched below.
        typeSeen = true;
        return r.name == wantName;
    };
    // Resources added by a test come first, so that a test may stand in for the program's.
    for (Resource* r : Resources().added)
        if (matches(*r)) return HRSRC(r);
    // Entries are tried in the order they were registered; of two with the same type and name, the
    // earlier one is found.
    for (Resource& r : Resources().program)
        if (matches(r)) return HRSRC(&r);
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (!resource) return nullptr;
    // Resource bytes live as long as the program; the handle is their address.
    return HGLOBAL(const_cast<void*>(reinterpret_cast<Resource*>(resource)->data));
}

LPVOID LockResource(HGLOBAL resource) {
    // LoadResource already answered the address of the bytes, so there is nothing to look up or to
    // unlock.
    return resource;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    return resource ? reinterpret_cast<Resource*>(resource)->size : 0;
}

BOOL FreeResource(HGLOBAL) {
    // Nothing was allocated, so there is nothing to free; FALSE is this call's answer for success.
    return FALSE;
}

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // A larger id must be refused here, because MAKEINTRESOURCEA keeps only 16 bits: 65537 would
    // find string 1.
    HRSRC res = id <= 0xffff ? FindResourceA(module, MAKEINTRESOURCEA(id), RT_STRING) : nullptr;
    if (!res) {
        buffer[0] = '\0';
        return 0;
    }
    const char* text = static_cast<const char*>(LockResource(LoadResource(module, res)));
    DWORD length = SizeofResource(module, res);
    // A string's bytes may carry their own NUL.
    DWORD n = 0;
    while (n < length && text[n] != '\0') n++;
    // Leaves room for the NUL: "HELLO" with a size of 4 is copied as "HEL" and answers 3. A size
    // of 1 gives an empty string and 0, the same answer as for a missing string.
    if (n > DWORD(size - 1)) n = DWORD(size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return int(n);
}
