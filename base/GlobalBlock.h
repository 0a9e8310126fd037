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
