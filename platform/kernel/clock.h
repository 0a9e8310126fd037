// The one millisecond clock behind GetTickCount and timeGetTime: real, or manual under test.
#pragma once

#include <cstdint>

namespace pyxle::platform {

// Milliseconds since an arbitrary start; wraps at 2^32.
uint32_t ClockNow();

// Called by PeekMessageA: advances a manual clock by its per-peek step, if one is set.
void ClockOnPeek();

// True while the test clock is in use (waits must then never sleep for real).
bool ClockIsManual();

} // namespace pyxle::platform
