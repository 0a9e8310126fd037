// The one millisecond clock behind GetTickCount and timeGetTime: real, or manual under test.
#pragma once

#include <cstdint>

namespace pyxle::platform {

// Milliseconds since an arbitrary start; wraps at 2^32.
uint32_t ClockNow();

// Called by PeekMessageA: advances a manual clock by its per-peek step, if one is set.
void ClockOnPeek();

// Called by PeekMessageA and GetMessageA for a wait that they did not make for real (manual
// clock): the clock runs through the wait when the test asked for that.
void ClockOnIdleWait(uint32_t ms);

// True while the test clock is in use (waits must then never sleep for real).
bool ClockIsManual();

} // namespace pyxle::platform
