// Keyboard and mouse held by one surface: an active grab of both on the X display, made on
// SDL's own connection so that the events still reach SDL, and made again when the surface
// shows where the display refused it before (a window not yet mapped cannot take a grab).
#include "platform/sdl/sdl_x11.h"

namespace pyxle::platform::sdl {
namespace {

uint32_t gWanted = 0; // the surface that is to hold the input; 0 for none
bool gHeld = false;   // the display gave it the grab

#if defined(SDL_VIDEO_DRIVER_X11)
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}
#endif

void Release() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!gHeld) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Any window of ours names the connection.
    for (auto& [id, s] : S().surfaces) {
        if (s.window && SDL_GetWindowWMInfo(s.window, &info) && info.subsystem == SDL_SYSWM_X11) {
            XUngrabPointer(info.info.x11.display, CurrentTime);
            XUngrabKeyboard(info.info.x11.display, CurrentTime);
            XFlush(info.info.x11.display);
            break;
        }
    }
#endif
    gHeld = false;
}

bool TryGrab() {
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = nullptr;
    ::Window window = 0;
    if (!X11Of(WindowOf(gWanted), &display, &window)) return false;
    // Only a window on screen can take the focus and the grab.
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
    // The focus first, so that SDL hands the keys to this window; the grab then keeps them
    // there (owner_events False: every key and pointer event is reported to it).
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    bool held = XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
                GrabSuccess;
    if (held && XGrabPointer(display, window, False,
                             ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                             GrabModeAsync, 0, 0, CurrentTime) != GrabSuccess) {
        XUngrabKeyboard(display, CurrentTime);
        held = false;
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    S().lastPump = 0;
    return held;
#else
    return false;
#endif
}

// Another program may give the focus to a window of its own; the holder takes it back, so that
// SDL goes on handing the keys to it.
int KeepFocus(void*, SDL_Event* e) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (e->type != SDL_WINDOWEVENT || e->window.event != SDL_WINDOWEVENT_FOCUS_LOST || !gHeld ||
        e->window.windowID != gWanted)
        return 0;
    Display* display = nullptr;
    ::Window window = 0;
    if (!X11Of(WindowOf(gWanted), &display, &window)) return 0;
    XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    XSetErrorHandler(previous);
#else
    (void)e;
#endif
    return 0;
}

} // namespace

void GrabInput(uint32_t surface) {
    // Watched anew each time: the end of SDL's video forgets the watchers.
    SDL_DelEventWatch(KeepFocus, nullptr);
    SDL_AddEventWatch(KeepFocus, nullptr);
    if (surface == gWanted && gHeld) return;
    Release();
    gWanted = surface;
    if (surface) gHeld = TryGrab();
}

void GrabWhenShown(uint32_t surface) {
    if (surface && surface == gWanted && !gHeld) gHeld = TryGrab();
}

void ForgetGrab(uint32_t surface) {
    if (surface != gWanted) return;
    gWanted = 0;
    gHeld = false; // the display ends a grab when its window goes
}

} // namespace pyxle::platform::sdl
