// The frame loop: each frame's work, then its message pump.
#include "saver/FrameLoop.h"

#include "platform/kernel.h"

void RunFrames(const FrameLoop& loop) {
    auto stopped = [&loop] { return loop.stopped && loop.stopped(); };
    auto closing = [&loop] { return loop.closing && loop.closing(); };
    while (!stopped()) {
        DWORD start = GetTickCount();
        if (loop.frame) loop.frame(start);
        SetIdleWaitDeadline(loop.window, start + loop.periodMs);
        for (;;) {
            if (closing()) return;
            MSG msg;
            if (PeekMessageOrWait(&msg, loop.window)) {
                if (loop.message && !loop.message(msg)) return;
                if (!loop.dispatch || !loop.dispatch(msg)) {
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
            }
            // An unsigned difference, so that a wrap of the tick count ends the frame normally.
            if (DWORD(GetTickCount() - start) >= loop.periodMs) break;
            if (stopped()) return;
        }
    }
}
