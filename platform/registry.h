// The current user's registry hive, kept as a REGEDIT4 text file.
//
// The hive lives at $XDG_CONFIG_HOME/pyxle/registry.reg ($HOME/.config when XDG_CONFIG_HOME is
// unset, empty or not absolute). Every call reads the file afresh, so changes made by another
// process between calls are seen. Every change re-reads the file and rewrites it whole through a
// temporary file in the same folder that is synced and renamed over it, with the folder locked
// meanwhile, so neither a crash nor a second process leaves a torn file or loses a change.
// After TestResetPlatform the hive is a fresh one in a temporary folder until a test chooses
// another file: tests never touch the user's own.
//
// A file that cannot be read or is not understood in full (or is larger than 1 MiB) holds no
// keys or values at all. It is never overwritten: before the next change it is kept aside as
// registry.reg.bad (registry.reg.bad.1, .2, ... when that name is taken), which a line on stderr
// tells.
//
// Only HKEY_CURRENT_USER is offered; HKEY_LOCAL_MACHINE and the other roots answer
// ERROR_ACCESS_DENIED. Key and value names are compared regardless of case and kept as first
// written. Keys are always non-volatile and their class is not kept.
#pragma once

#include "platform/kernel.h"
#include "platform/windef.h"

typedef LONG LSTATUS;
typedef DWORD REGSAM;
typedef HKEY* PHKEY;
struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)
#define HKEY_USERS ((HKEY)(uintptr_t)0x80000003u)
#define HKEY_CURRENT_CONFIG ((HKEY)(uintptr_t)0x80000005u)

// Value types
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

// Options and dispositions of RegCreateKeyExA
#define REG_OPTION_NON_VOLATILE 0x0000
#define REG_OPTION_VOLATILE 0x0001
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

// Access rights
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

// Errors of the registry besides those of kernel.h
#ifndef ERROR_CANTREAD
#define ERROR_CANTREAD 1012L
#endif
#ifndef ERROR_CANTWRITE
#define ERROR_CANTWRITE 1013L
#endif

// Every function answers ERROR_SUCCESS or an error code; none of them sets the last error.

// Opens `subKey` below `key`, creating it and any missing key above it. `subKey` null or empty
// gives a new handle to `key` itself. Names are at most 255 characters, paths at most 32 deep.
// Only REG_OPTION_NON_VOLATILE is accepted.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                     REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                     LPDWORD disposition);
// ERROR_FILE_NOT_FOUND when the key does not exist.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Null or empty `name` is the key's default value. With `data` null, answers the size in *size;
// with *size too small, answers ERROR_MORE_DATA and the size needed; a missing value answers
// ERROR_FILE_NOT_FOUND. Needs KEY_QUERY_VALUE.
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size);
// Stores `size` bytes as given (a REG_SZ string counts its terminating NUL). Needs KEY_SET_VALUE.
// A hive that would no longer fit in the file's 1 MiB answers ERROR_NOT_ENOUGH_MEMORY; a file
// that cannot be written answers ERROR_ACCESS_DENIED or ERROR_CANTWRITE.
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
// ERROR_FILE_NOT_FOUND when there is no such value. Needs KEY_SET_VALUE.
LONG RegDeleteValueA(HKEY key, LPCSTR name);
LONG RegCloseKey(HKEY key);
