// The frame loop that the saver window, the configuration dialog and the About box each run
// nested inside a timer message: a frame's work, then the queue pumped until the frame's period
// has passed since its start, the loop's callbacks deciding what each message does and when the
// loop ends. An empty look at the queue may wait for input until the period is over; this is
// the one place that says so.
#pragma once

#include "platform/user.h"

#include <functional>

struct FrameLoop {
    // Whose messages the loop takes: a window's (and its children's), or null: the thread's.
    HWND window = nullptr;
    // From a frame's start (the tick count before its work) to the next frame's, at least.
    DWORD periodMs = 0;
    // The frame's work, given its start.
    std::function<void(DWORD start)> frame;
    // Each message taken, before it is translated and dispatched; false ends the loop and leaves
    // the message undispatched. None: every message is dispatched.
    std::function<bool(const MSG& msg)> message;
    // True ends the loop; asked before every frame, and after every look at the queue that
    // does not end the frame. None: never.
    std::function<bool()> stopped;
    // True ends the loop; asked before every look at the queue. None: never.
    std::function<bool()> closing;
    // Each message that `message` let through, dispatched by the loop's own means; true when it
    // did so. None, or false: the message is translated and dispatched.
    std::function<bool(MSG& msg)> dispatch;
};

// Runs frames until one of the loop's callbacks ends it.
void RunFrames(const FrameLoop& loop);
