// The engine's own global memory blocks: allocated fixed and kept locked while held.
#pragma once

#include "platform/kernel.h"

// Unlocks and frees `*block`, if any, and forgets it.
inline void FreeLockedBlock(HGLOBAL* block) {
    if (!*block) return;
    GlobalUnlock(*block);
    GlobalFree(*block);
    *block = nullptr;
}

// A new block of `bytes` bytes (at least 1), locked: its address, or null with `*block` null
// when there is no memory for it.
inline void* NewLockedBlock(HGLOBAL* block, SIZE_T bytes, UINT flags = GMEM_MOVEABLE) {
    *block = GlobalAlloc(flags, bytes ? bytes : 1);
    if (!*block) return nullptr;
    void* p = GlobalLock(*block);
    if (!p) FreeLockedBlock(block);
    return p;
}
