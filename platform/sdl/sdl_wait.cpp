// Waiting for input. On X11 a wait is a poll of the display connection, which costs far less
// than SDL's own wait when it ends with nothing, as the idle rule's short waits mostly do.
#include "platform/sdl/sdl.h"

#include <algorithm>
#include <poll.h>

// Last: the X11 headers define names (None, Bool, Status) that the code above uses otherwise.
#include <SDL_syswm.h>

namespace pyxle::platform::sdl {
namespace {

int DisplayFd() {
    State& s = S();
    if (s.displayFd != kDisplayFdUnknown) return s.displayFd;
    if (s.surfaces.empty()) return -1; // asked again once there is a window to ask about
    s.displayFd = -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(s.surfaces.begin()->second.window, &info) &&
        info.subsystem == SDL_SYSWM_X11) {
        s.displayFd = ConnectionNumber(info.info.x11.display);
        s.display = info.info.x11.display;
    }
#endif
    return s.displayFd;
}

// Events that the display library has already read from the connection (as any round trip to
// the display does) but SDL has not yet taken: a wait on the connection would not see them.
bool EventsReadAlready() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (S().display) return XEventsQueued(static_cast<Display*>(S().display), QueuedAlready) > 0;
#endif
    return false;
}

} // namespace

bool TakeWaiting(SDL_Event* e) {
    State& s = S();
    uint64_t now = SDL_GetPerformanceCounter();
    // Still looked at now and then while quiet: a signal that came just before a wait is
    // turned into a quit event only by a look.
    uint64_t interval = SDL_GetPerformanceFrequency() / (s.quietSincePump ? 100 : 1000);
    if (s.lastPump == 0 || now - s.lastPump >= interval) {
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
        bool got = SDL_WaitEventTimeout(e, wait) != 0;
        S().lastPump = SDL_GetPerformanceCounter();
        return got;
    }
    // What the display sent is either still on the connection, or read already by the display
    // library (a round trip reads the events that came before its answer), or taken by SDL
    // (TakeWaiting looked just before); so input ends this wait at once. A signal ends the wait
    // too, and the look that follows turns SIGTERM into a quit event.
    if (EventsReadAlready()) {
        S().lastPump = 0;
        return TakeWaiting(e);
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, wait) == 0) {
        S().quietSincePump = true;
        return false;
    }
    S().lastPump = 0;
    return TakeWaiting(e);
}

} // namespace pyxle::platform::sdl
