// Kernel services: global memory blocks, the tick count, compiled-in resources, strings.
#pragma once

#include "platform/windef.h"

// ---- Global memory
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE GMEM_SHARE
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// A fixed block's handle is its address; a moveable block's is not, and it must be locked.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// A new size for a block that is not locked (or a fixed one); null on failure, block unchanged.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL block);
// TRUE while the block stays locked, FALSE once its lock count is 0.
BOOL GlobalUnlock(HGLOBAL block);
// Null on success, the handle itself when it names no block.
HGLOBAL GlobalFree(HGLOBAL block);
// The size asked for; 0 for a handle that names no block.
SIZE_T GlobalSize(HGLOBAL block);

// ---- Time
DWORD GetTickCount();

// ---- Errors of the last call
DWORD GetLastError();
void SetLastError(DWORD error);

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MORE_DATA 234L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

// ---- Resources
#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)

// The program's own module; null or any name other than the program's answers it too.
HMODULE GetModuleHandleA(LPCSTR moduleName);

// Type and name are ids (MAKEINTRESOURCEA, or "#123") or names, matched regardless of case.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL resource);

// String `id` of the module's string table, cut to size - 1 characters and ended by a NUL;
// answers the characters copied, 0 when there is no such string.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);

// A program's compiled-in resources. `type` and `name` as for FindResourceA. A string of the
// string table is a resource of type RT_STRING named by its id whose bytes are its characters.
struct ResourceEntry {
    LPCSTR type;
    LPCSTR name;
    const void* data;
    DWORD size;
};

// Makes `count` entries of `table` (which must outlive the program) the module's resources.
void RegisterModuleResources(HMODULE module, const ResourceEntry* table, size_t count);
