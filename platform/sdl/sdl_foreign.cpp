// Foreign native windows: an id is checked before SDL adopts it, since an X11 request about an
// id that names no window ends the whole process under Xlib's default error handling. Once
// adopted, a window that its owner destroys makes the requests that show pixels in it fail:
// those failures are noted instead, and the process is asked to end as by a signal.
#include "platform/sdl/sdl.h"

#include <cstring>
#include <set>

#if defined(SDL_VIDEO_DRIVER_X11)
// Last: the X11 headers define names (None, Bool, Status) that the code above uses otherwise.
#include <X11/Xlib.h>
#endif

namespace pyxle::platform::sdl {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
bool gRequestFailed = false;

int NoteError(Display*, XErrorEvent*) {
    gRequestFailed = true;
    return 0;
}

// Asked over a connection of its own, with errors noted instead of fatal for that moment.
bool X11WindowExists(uintptr_t id) {
    if (id > 0x1FFFFFFF) return false; // X ids have 29 bits
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    gRequestFailed = false;
    XErrorHandler previous = XSetErrorHandler(NoteError);
    XWindowAttributes attributes;
    Status answered = XGetWindowAttributes(display, Window(id), &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return answered && !gRequestFailed;
}

std::set<unsigned long> gAdopted; // ids of the adopted windows
bool gAdoptedGone = false;
XErrorHandler gOtherErrors = nullptr;

int NoteAdoptedGone(Display* display, XErrorEvent* error) {
    bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (gone && gAdopted.count(error->resourceid)) {
        gAdoptedGone = true;
        return 0;
    }
    // Input that another client already takes on that window (the root's button presses under
    // a window manager): the surface draws all the same.
    if (error->error_code == BadAccess && gAdopted.count(error->resourceid)) return 0;
    return gOtherErrors ? gOtherErrors(display, error) : 0;
}
#endif

} // namespace

void NoteAdopted(uintptr_t id) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (gAdopted.empty()) {
        XErrorHandler previous = XSetErrorHandler(NoteAdoptedGone);
        if (previous != NoteAdoptedGone) gOtherErrors = previous;
    }
    gAdopted.insert(static_cast<unsigned long>(id));
#else
    (void)id;
#endif
}

void ForgetAdopted(uintptr_t id) {
#if defined(SDL_VIDEO_DRIVER_X11)
    gAdopted.erase(static_cast<unsigned long>(id));
    if (gAdopted.empty()) gAdoptedGone = false;
#else
    (void)id;
#endif
}

bool TakeAdoptedGone() {
#if defined(SDL_VIDEO_DRIVER_X11)
    bool gone = gAdoptedGone;
    gAdoptedGone = false;
    return gone;
#else
    return false;
#endif
}

bool NativeWindowExists(uintptr_t id) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (id == 0 || !driver) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (std::strcmp(driver, "x11") == 0) return X11WindowExists(id);
#endif
    return false; // only X11 window ids are understood
}

} // namespace pyxle::platform::sdl
