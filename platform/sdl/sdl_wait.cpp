// Waiting for input. On X11 a wait is a poll of the display connection and of the signal pipe,
// on Wayland of the display's socket and the pipe, which costs far less than SDL's own wait when
// it ends with nothing, as most waits do.
#include <algorithm>
#include <poll.h>

#include "platform/sdl/sdl_x11.h"

namespace pyxle::platform::sdl {
namespace {

constexpr int kSignalCheckMs = 10;

int DisplayFd() {
    State& s = S();
    if (s.displayFd != kDisplayFdUnknown) return s.displayFd;
    if (s.surfaces.empty()) return -1; // asked again once there is a window to ask about
    s.displayFd = -1;
    SDL_Window* any = s.surfaces.begin()->second.window;
    if (OnWayland()) s.displayFd = WaylandDisplayFd(any, &s.display);
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = nullptr;
    ::Window window = 0;
    if (X11Of(any, &display, &window)) {
        s.displayFd = ConnectionNumber(display);
        s.display = display;
    }
#endif
    return s.displayFd;
}

// SDL makes the repeats of a held key on Wayland itself, when it looks at the display.
bool RepeatsDue() {
    return OnWayland() && S().keysDown > 0;
}

// Whether the display has sent events: what the display library has read already (as any
// round trip and any blocked write read what comes before), and what waits on the connection,
// is moved into its queue, without waiting. A wait on the connection sees only the latter.
bool DisplayHasSent() {
    if (!S().display) return false;
    if (OnWayland()) return WaylandHasSent(S().display);
#if defined(SDL_VIDEO_DRIVER_X11)
    return XEventsQueued(static_cast<Display*>(S().display), QueuedAfterReading) > 0;
#endif
    return false;
}

// For this long after the display last sent something SDL may still hold work back (a change
// of focus, an input method's answer over another connection), and is looked at every 10 ms.
constexpr uint64_t kSettleMs = 500;

bool LookDue(uint64_t now) {
    State& s = S();
    const uint64_t ms = SDL_GetPerformanceFrequency() / 1000;
    // After a call that spoke to the display, or once it sent something.
    if (s.lastPump == 0) {
        s.lastSent = now;
        return true;
    }
    if (DisplayFd() < 0) return now - s.lastPump >= (s.quietSincePump ? 10 : 1) * ms;
    if (now - s.lastAsked < ms) return false;
    s.lastAsked = now;
    if (DisplayHasSent()) {
        s.lastSent = now;
        return true;
    }
    return (now - s.lastSent < kSettleMs * ms || RepeatsDue()) && now - s.lastPump >= 10 * ms;
}

} // namespace

bool TakeWaiting(SDL_Event* e) {
    TakeSignal();
    KeepGrab();
    State& s = S();
    uint64_t now = SDL_GetPerformanceCounter();
    if (LookDue(now)) {
        SDL_PumpEvents();
        s.lastPump = now;
        s.quietSincePump = false;
    }
    return SDL_PeepEvents(e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

bool WaitForEvent(SDL_Event* e, uint32_t timeoutMs) {
    int wait = int(std::min<uint32_t>(timeoutMs, INT32_MAX));
    int fd = DisplayFd();
    if (fd < 0) {
        // SDL's wait does not see the signal pipe: short waits, a signal seen after each.
        bool got = SDL_WaitEventTimeout(e, std::min(wait, kSignalCheckMs)) != 0;
        S().lastPump = SDL_GetPerformanceCounter();
        return got;
    }
    // What the display sent is either on the connection, or read already by the display
    // library, or taken by SDL (TakeWaiting looked just before); a signal writes to its pipe.
    // So input and signals end this wait at once.
    if (DisplayHasSent()) {
        S().lastPump = 0;
        return TakeWaiting(e);
    }
    if (OnWayland()) WaylandFlush(S().display); // what we asked for goes before we wait
    if (RepeatsDue()) wait = std::min(wait, kSignalCheckMs);
    pollfd p[2] = {{fd, POLLIN, 0}, {SignalFd(), POLLIN, 0}};
    int ready = poll(p, p[1].fd >= 0 ? 2 : 1, wait);
    if (ready == 0) {
        S().quietSincePump = true;
        return false;
    }
    if (ready > 0 && p[0].revents != 0) S().lastPump = 0; // the display sent something
    return TakeWaiting(e);
}

} // namespace pyxle::platform::sdl
