// The display beyond SDL: the class other programs see on our windows, the root window, its
// monitors, and the top-level windows of other programs, asked over a connection of our own.
#include <cstring>
#include <string>

#include "platform/sdl/sdl_x11.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#endif

namespace pyxle::platform::sdl {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// Frames of a window manager stand between the root and the programs' windows.
constexpr int kSearchDepth = 3;

// Matches the class half of WM_CLASS alone, with case counting; the instance name is ignored. A
// window without the property does not match.
bool HasClass(Display* display, Window window, const char* className) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return false;
    bool same = hint.res_class && std::strcmp(hint.res_class, className) == 0;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return same;
}

// The UTF-8 title where there is one, else the plain one.
std::string TitleOf(Display* display, Window window) {
    std::string title;
    // With False the server makes an atom it does not know yet, so `utf8` is a real atom and
    // cannot equal the type None that a missing property reports.
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts units of 32 bits, so at most 4096 bytes of the title are read. Success is
    // also the answer for a missing property or one of another type, hence the checks of type and
    // format.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data && type == utf8 && format == 8) {
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
        return Latin1FromUtf8(title.c_str());
    }
    // A property of another type can still have handed over a buffer, which is freed before the
    // plain title is tried.
    if (data) XFree(data);
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// The window below `top` (a child of the root) that has the class and title; 0 for none.
Window FindNamed(Display* display, Window window, const char* className, const char* title,
                 int depth) {
    // The class is compared first, so the title's round trips are spent only on windows of the
    // right class.
    if (HasClass(display, window, className) && TitleOf(display, window) == title) return window;
    // Called with 3 for a child of the root, this looks at that window and up to three levels
    // beneath it.
    if (depth == 0) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    // Children come in stacking order from the bottom, so among several matches the first one
    // found this way wins.
    for (unsigned int i = 0; i < count && !found; i++)
        found = FindNamed(display, children[i], className, title, depth - 1);
    if (children) XFree(children);
    return found;
}

// Asks a window manager, where one runs, to make the window the active one; without one the
// request goes nowhere.
void ActivateWithWindowManager(Display* display, Window root, Window window) {
    // Zeroed, so data.l[2], the requestor's own active window, stays 0 for none.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // from an application
    event.xclient.data.l[1] = CurrentTime;
    // The event goes to the root, where a window manager listens with these masks; the window to
    // activate is named only inside the message.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Xlib's default handler ends the process on a protocol error, such as a BadWindow for a window
// just destroyed.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0; // a window that goes while it is looked at is simply not found
}
#endif

} // namespace

#if defined(SDL_VIDEO_DRIVER_X11)
// The display answered is SDL's own connection, so callers must not close it.
bool X11Of(SDL_Window* window, Display** display, ::Window* x11Window) {
    if (!window || !OnX11()) return false;
    SDL_SysWMinfo info;
    // SDL reads the version to learn which layout of the record the caller was built with, so it
    // must be set before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *x11Window = info.info.x11.window;
    return *display && *x11Window;
}
#endif

void NameNativeWindow(SDL_Window* window, const char* className) {
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = nullptr;
    ::Window x11Window = 0;
    if (!className || !*className || !X11Of(window, &display, &x11Window)) return;
    XClassHint hint{};
    XClassHint old{};
    bool hadHint = XGetClassHint(display, x11Window, &old) != 0;
    // XSetClassHint writes both halves of the property, so the instance name is carried over:
    // "a"/"b" named "C" becomes "a"/"C". Without an old name both halves become the class.
    std::string name = hadHint && old.res_name ? old.res_name : className;
    std::string cls = className;
    hint.res_name = name.data();
    hint.res_class = cls.data();
    XSetClassHint(display, x11Window, &hint);
    if (old.res_name) XFree(old.res_name);
    if (old.res_class) XFree(old.res_class);
#else
    (void)window;
    (void)className;
#endif
}

uintptr_t NativeRootWindow() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!OnX11()) return 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    // The root's id belongs to the server, not to this connection, so it stays valid after the
    // close.
    uintptr_t root = uintptr_t(DefaultRootWindow(display));
    XCloseDisplay(display);
    return root;
#else
    return 0;
#endif
}

std::vector<SDL_Rect> X11Monitors() {
    std::vector<SDL_Rect> monitors;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!OnX11()) return monitors;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return monitors;
    int event = 0, error = 0, major = 0, minor = 0;
    // Monitors came with RandR 1.5.
    if (XRRQueryExtension(display, &event, &error) && XRRQueryVersion(display, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 5))) {
        int count = 0;
        XRRMonitorInfo* list = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
        for (int i = 0; list && i < count; i++) {
            const XRRMonitorInfo& m = list[i];
            if (m.width <= 0 || m.height <= 0) continue;
            SDL_Rect r{m.x, m.y, m.width, m.height};
            // The primary goes to the front and the others keep their order: A, B (primary), C
            // gives B, A, C.
            if (m.primary)
                monitors.insert(monitors.begin(), r);
            else
                monitors.push_back(r);
        }
        if (list) XRRFreeMonitors(list);
    }
    XCloseDisplay(display);
#endif
    return monitors;
}

bool RaiseOtherProgramsWindow(const char* className, const char* title) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!className || !title || !OnX11()) return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    // The handler holds for the whole process, SDL's connection included, so it is put back before
    // returning.
    XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
    Window root = DefaultRootWindow(display);
    Window found = 0, top = 0;
    Window r = 0, p = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &r, &p, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; i++) {
            found = FindNamed(display, children[i], className, title, kSearchDepth);
            // Under a window manager the root's child may be a frame around the match, so both are
            // kept.
            if (found) top = children[i];
        }
        if (children) XFree(children);
    }
    if (found) {
        // Raising the inner window would restack it only among its siblings inside the frame, so
        // the root's child is raised, while the activation names the program's own window.
        XRaiseWindow(display, top);
        ActivateWithWindowManager(display, root, found);
        // Errors of the raise and the message arrive here, while they are still ignored.
        XSync(display, False);
    }
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    // True tells that the window was found and the requests were sent, not that it came forward.
    return found != 0;
#else
    (void)className;
    (void)title;
    return false;
#endif
}

} // namespace pyxle::platform::sdl
