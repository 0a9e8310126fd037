// The window manager on Windows: the system's own (user32, the spin control of comctl32), and
// the idle wait of polling loops.
#pragma once

#include "platform/windef.h"

#include <commctrl.h>
#include <windowsx.h>

// Not Win32: a loop that polls the queue of `window` tells when it next cares about the time (a
// tick count, as GetTickCount answers it); PeekMessageOrWait then waits for input until then.
void SetIdleWaitDeadline(HWND window, DWORD tickCount);
// PeekMessageA(msg, window, 0, 0, PM_REMOVE); when that finds nothing, waits until input
// arrives or the window's idle-wait deadline comes, and answers FALSE.
BOOL PeekMessageOrWait(LPMSG msg, HWND window);
