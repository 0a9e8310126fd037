// The idle wait of a polling loop on Windows, where an empty PeekMessageA returns at once: the
// thread sleeps until input arrives or the loop's deadline comes.
#include "platform/user.h"

namespace {

struct IdleDeadline {
    bool set = false;
    HWND window = nullptr;
    DWORD tickCount = 0;
};

// The one thread's deadline.
IdleDeadline gDeadline;

} // namespace

void SetIdleWaitDeadline(HWND window, DWORD tickCount) {
    gDeadline = {true, window, tickCount};
}

BOOL PeekMessageOrWait(LPMSG msg, HWND window) {
    if (PeekMessageA(msg, window, 0, 0, PM_REMOVE)) return TRUE;
    if (!gDeadline.set || gDeadline.window != window) return FALSE;
    // A signed difference, so that a wrap of the tick count does not make the wait endless.
    LONG left = LONG(gDeadline.tickCount - GetTickCount());
    if (left <= 0) {
        gDeadline.set = false;
        return FALSE;
    }
    // Only input that arrives after the look above ends the wait: messages for other windows,
    // which this loop leaves queued, would otherwise end every wait at once.
    MsgWaitForMultipleObjectsEx(0, nullptr, DWORD(left), QS_ALLINPUT, 0);
    return FALSE;
}
