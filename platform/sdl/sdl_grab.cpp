// Keyboard and mouse held by one surface: an active grab of both on the X display, made on
// SDL's own connection so that the events still reach SDL, and made again when the surface
// shows where the display refused it before (a window not yet mapped cannot take a grab). The
// grab moves from one surface to the next without letting go between (the display lets a
// client that holds a grab move it), and a lock's grab, once lost or refused, is taken again
// as soon as the display lets it, and checked now and then.
#include "platform/sdl/sdl_x11.h"

#include <cstdio>

namespace pyxle::platform::sdl {
namespace {

uint32_t gWanted = 0; // the surface that is to hold the input; 0 for none
uint32_t gHolder = 0; // the surface the display gave the grab to (gWanted, or the one before)

// A lock that has not got its grab tries again this often, and checks a grab it has as often
// as kCheckMs; after kTellMs without one, standard error hears of it.
constexpr uint32_t kRetryMs = 50;
constexpr uint32_t kCheckMs = 500;
constexpr uint32_t kTellMs = 1000;
uint32_t gLastTry = 0;
uint32_t gMissingSince = 0; // when a lock last had its grab, or first wanted it
bool gTold = false;

#if defined(SDL_VIDEO_DRIVER_X11)
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}
#endif

void Release() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!gHolder) return;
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
    gHolder = 0;
}

bool TryGrab() {
    gLastTry = SDL_GetTicks();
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
    // The focus first, so that the keys go to this window where no grab holds them; the grab
    // then keeps them there (owner_events False: every key and pointer event is reported to
    // it). A grab this client holds elsewhere moves here.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    int keyboard = XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    int pointer = XGrabPointer(display, window, False,
                               ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                               GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
    XSync(display, False);
    XSetErrorHandler(previous);
    S().lastPump = 0;
    bool held = keyboard == GrabSuccess && pointer == GrabSuccess;
    if (held) gHolder = gWanted;
    return held;
#else
    return false;
#endif
}

// Another program may give the focus to a window of its own; the holder takes it back, so that
// SDL goes on handing the keys to it.
int KeepFocus(void*, SDL_Event* e) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (e->type != SDL_WINDOWEVENT || e->window.event != SDL_WINDOWEVENT_FOCUS_LOST || !gWanted ||
        gHolder != gWanted || e->window.windowID != gWanted)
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

// The window manager hears of it too, and tells the lock's window.
void TellLock(bool held) {
    BackendEvent e;
    e.kind = BackendEvent::LockInput;
    e.surface = gWanted;
    e.key = held ? 1 : 0;
    S().pending.push_back(e);
}

} // namespace

void GrabInput(uint32_t surface) {
    if (!OnX11()) return; // elsewhere the display gives the keys to the window it chooses
    // Watched anew each time: the end of SDL's video forgets the watchers.
    SDL_DelEventWatch(KeepFocus, nullptr);
    SDL_AddEventWatch(KeepFocus, nullptr);
    if (surface && surface == gWanted && gHolder == gWanted) return;
    if (!surface) {
        Release();
        gWanted = 0;
        gTold = false;
        return;
    }
    gWanted = surface;
    if (!gHolder) gMissingSince = SDL_GetTicks();
    TryGrab();
}

void GrabWhenShown(uint32_t surface) {
    if (surface && surface == gWanted && gHolder != gWanted) TryGrab();
}

void NoteGrabLost(uint32_t surface) {
    if (!surface || surface != gHolder) return;
    gHolder = 0;
    gMissingSince = SDL_GetTicks();
}

void KeepGrab() {
    if (!gWanted || !IsLocked(gWanted)) return;
    uint32_t now = SDL_GetTicks();
    bool held = gHolder == gWanted;
    if (now - gLastTry < (held ? kCheckMs : kRetryMs)) return;
    // Asked again even when held: the display answers a client that holds the grab at once,
    // and one that has lost it (to SDL, or with a window gone from the screen) learns it here.
    uint32_t before = gHolder;
    if (!TryGrab() && before == gWanted) NoteGrabLost(before);
    if (gHolder) {
        if (gTold) {
            std::fprintf(
                stderr, "pyxle: the keyboard and the mouse are held again; the screen is locked\n");
            TellLock(true);
        }
        gTold = false;
    } else if (!gTold && now - gMissingSince >= kTellMs) {
        std::fprintf(stderr, "pyxle: another program holds the keyboard or the mouse, so the "
                             "screen is not locked yet; it stays covered, and the saver keeps "
                             "trying to take them\n");
        TellLock(false);
        gTold = true;
    }
}

void ForgetGrab(uint32_t surface) {
    if (surface == gWanted) {
        // A lock shown over another (its prompt) hands the grab back to the one beneath while
        // its window is still there, so that there is no moment without it.
        gWanted = LockBeneath(surface);
        if (gWanted) TryGrab();
    }
    if (surface == gHolder) gHolder = 0; // the display ends a grab when its window goes
}

} // namespace pyxle::platform::sdl
