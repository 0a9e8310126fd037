// Screen locks on X11: override-redirect windows, so that no window manager decorates, moves,
// iconifies, closes or hides them; raised again whenever another window comes above them, and
// mapped again when another client unmaps them. SDL is kept from seeing focus and crossing
// events on them, since it answers those by letting the keyboard and pointer grabs go; keys
// then reach SDL without a focus window, and the window manager above hands them to its own.
#include "platform/sdl/sdl_x11.h"

#include <algorithm>
#include <vector>

namespace pyxle::platform::sdl {
namespace {

struct Lock {
    uint32_t surface;
    uintptr_t native; // its X11 window
};

// The screen's lock first, then the locks shown over it, bottom to top.
std::vector<Lock> gLocks;

#if defined(SDL_VIDEO_DRIVER_X11)
bool gWatching = false;

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

bool IsLockWindow(::Window window) {
    return std::any_of(gLocks.begin(), gLocks.end(),
                       [window](const Lock& l) { return l.native == window; });
}

uint32_t SurfaceOfLockWindow(::Window window) {
    for (const Lock& l : gLocks)
        if (l.native == window) return l.surface;
    return 0;
}

// Whether a window of another client that the screen can see lies above the lowest lock.
bool OtherWindowAbove(Display* display) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    bool above = false;
    bool pastLock = false;
    // Bottom to top.
    for (unsigned int i = 0; i < count && !above; i++) {
        if (children[i] == gLocks.front().native) {
            pastLock = true;
            continue;
        }
        if (!pastLock || IsLockWindow(children[i])) continue;
        XWindowAttributes a{};
        above = XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable;
    }
    if (children) XFree(children);
    return above;
}

void RaiseLocks(Display* display) {
    if (gLocks.empty()) return;
    XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
    if (OtherWindowAbove(display)) {
        for (const Lock& l : gLocks) XRaiseWindow(display, l.native);
        XFlush(display);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
}

// Sees every X11 event before SDL handles it.
int WatchLocks(void*, SDL_Event* e) {
    if (e->type != SDL_SYSWMEVENT || gLocks.empty() || !e->syswm.msg ||
        e->syswm.msg->subsystem != SDL_SYSWM_X11)
        return 0;
    XEvent& x = e->syswm.msg->msg.x11.event;
    Display* display = x.xany.display;
    switch (x.type) {
    case UnmapNotify:
        // Another client hid a lock: it shows again, and takes its grab back once viewable
        // (the display ends a grab whose window is no longer viewable).
        if (IsLockWindow(x.xunmap.window)) {
            NoteGrabLost(SurfaceOfLockWindow(x.xunmap.window));
            XMapRaised(display, x.xunmap.window);
            XFlush(display);
        }
        break;
    case MapNotify:
        if (IsLockWindow(x.xmap.window)) GrabWhenShown(SurfaceOfLockWindow(x.xmap.window));
        RaiseLocks(display);
        break;
    case ConfigureNotify:
    case CirculateNotify:
    case ReparentNotify:
        // Of the root's children: something changed its place in the stack.
        if (x.xany.window == DefaultRootWindow(display)) RaiseLocks(display);
        break;
    default:
        break;
    }
    return 0;
}

// The root's children are watched: a window mapped or raised above a lock.
void WatchRoot(Display* display) {
    if (gWatching) return;
    gWatching = true;
    ::Window root = DefaultRootWindow(display);
    XWindowAttributes a{};
    if (XGetWindowAttributes(display, root, &a))
        XSelectInput(display, root, a.your_event_mask | SubstructureNotifyMask);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_DelEventWatch(WatchLocks, nullptr);
    SDL_AddEventWatch(WatchLocks, nullptr);
}
#endif

} // namespace

void LockSurface(uint32_t surface) {
    if (IsLocked(surface)) return;
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = nullptr;
    ::Window window = 0;
    if (!X11Of(WindowOf(surface), &display, &window)) return;
    S().lastPump = 0;
    XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
    XSetWindowAttributes set{};
    set.override_redirect = True;
    XChangeWindowAttributes(display, window, CWOverrideRedirect, &set);
    XWindowAttributes a{};
    if (XGetWindowAttributes(display, window, &a)) {
        long mask = a.your_event_mask & ~(FocusChangeMask | EnterWindowMask | LeaveWindowMask);
        XSelectInput(display, window, mask | StructureNotifyMask);
        // A window the window manager already has is taken back from it.
        if (a.map_state != IsUnmapped) {
            XUnmapWindow(display, window);
            XMapRaised(display, window);
        }
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    gLocks.push_back(Lock{surface, uintptr_t(window)});
    WatchRoot(display);
#else
    gLocks.push_back(Lock{surface, 0});
#endif
}

bool IsLocked(uint32_t surface) {
    return surface && std::any_of(gLocks.begin(), gLocks.end(),
                                  [surface](const Lock& l) { return l.surface == surface; });
}

uint32_t LockBeneath(uint32_t surface) {
    for (size_t i = 1; i < gLocks.size(); i++)
        if (gLocks[i].surface == surface) return gLocks[i - 1].surface;
    return 0;
}

void ForgetLock(uint32_t surface) {
    std::erase_if(gLocks, [surface](const Lock& l) { return l.surface == surface; });
}

void EndLocks() {
    gLocks.clear();
#if defined(SDL_VIDEO_DRIVER_X11)
    gWatching = false;
#endif
}

} // namespace pyxle::platform::sdl
