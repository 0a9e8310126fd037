// Foreign native windows: an id is checked before SDL adopts it, since an X11 request about an
// id that names no window ends the whole process under Xlib's default error handling.
#include "platform/sdl/sdl.h"

#include <cstring>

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
#endif

} // namespace

bool NativeWindowExists(uintptr_t id) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (id == 0 || !driver) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (std::strcmp(driver, "x11") == 0) return X11WindowExists(id);
#endif
    return false; // only X11 window ids are understood
}

} // namespace pyxle::platform::sdl
