// timeGetTime: the millisecond clock that GetTickCount reads too.
#include "platform/kernel/clock.h"
#include "platform/mmsystem.h"

DWORD timeGetTime() {
    return pyxle::platform::ClockNow();
}
