// Foreign native windows: an id is checked before SDL adopts it, since an X11 request about an
// id that names no window ends the whole process under Xlib's default error handling. Once
// adopted, a window that its owner destroys makes the requests that show pixels in it fail:
// those failures are noted instead, and the process is asked to end as by a signal.
#include "platform/sdl/sdl.h"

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

constexpr int kMaxDescent = 8;

// The topmost viewable child that covers all of `window` (`width` by `height`), whose own
// drawing would hide ours; 0 for none.
Window CoveringChild(Display* display, Window window, int width, int height) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    Window covering = 0;
    // Children come bottom first: the last that covers is on top.
    for (unsigned int i = 0; i < count; i++) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable ||
            a.c_class != InputOutput)
            continue;
        int side = 2 * a.border_width;
        if (a.x <= 0 && a.y <= 0 && a.x + a.width + side >= width &&
            a.y + a.height + side >= height)
            covering = children[i];
    }
    if (children) XFree(children);
    return covering;
}

// Asked over a connection of its own, with errors noted instead of fatal for that moment: the
// window `id` names, or the child of it that a program draws in where that covers it all (a
// toolkit's top-level window is covered by its widgets). The root window is taken as it is.
uintptr_t X11DrawingWindow(uintptr_t id) {
    if (id > 0x1FFFFFFF) return 0; // X ids have 29 bits
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    gRequestFailed = false;
    XErrorHandler previous = XSetErrorHandler(NoteError);
    Window window = Window(id);
    XWindowAttributes attributes;
    bool exists = XGetWindowAttributes(display, window, &attributes) != 0;
    XSync(display, False);
    exists = exists && !gRequestFailed;
    if (exists && window != attributes.root) {
        for (int depth = 0; depth < kMaxDescent; depth++) {
            Window child = CoveringChild(display, window, attributes.width, attributes.height);
            XSync(display, False);
            if (!child || gRequestFailed ||
                !XGetWindowAttributes(display, child, &attributes)) // gone meanwhile: keep ours
                break;
            window = child;
        }
        XSync(display, False);
    }
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return exists ? uintptr_t(window) : 0;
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

uintptr_t NativeDrawingWindow(uintptr_t id) {
    if (id == 0) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (OnX11()) return X11DrawingWindow(id);
#endif
    return 0; // only X11 window ids are understood
}

} // namespace pyxle::platform::sdl
