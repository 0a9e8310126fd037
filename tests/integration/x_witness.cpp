// Another client on the X display, for the tests of the saver's lock:
//   x_witness record FILE [TITLE]
//                           maps a small white window titled TITLE ("witness"), takes the
//                           input focus when it can (once mapped, and at a click), and appends
//                           the keysym name of every key it receives to FILE, one a line,
//                           flushed at once; runs until killed or the display goes
//   x_witness delete ID     sends the window ID (decimal or 0x hex) the WM_DELETE_WINDOW
//                           message that a window manager's close sends
//   x_witness grab          tries an active grab of the keyboard, then of the pointer, on the
//                           root window, prints each answer; exits 0 when both were refused,
//                           1 when either was given (and releases it)
//   x_witness keysyms NAME...
//                           puts each keysym on a key of its own that had none, so that xdotool
//                           types it without changing the keyboard map under the typing (a
//                           change that a busy client may see only after the key, and lose it)
// Any command exits 2 on a usage or display error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A focus given to a window that is not viewable yet (or no longer) is refused with BadMatch;
// the witness just tries again later.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

const char* GrabAnswer(int status) {
    switch (status) {
    case GrabSuccess:
        return "GrabSuccess";
    case AlreadyGrabbed:
        return "AlreadyGrabbed";
    case GrabInvalidTime:
        return "GrabInvalidTime";
    case GrabNotViewable:
        return "GrabNotViewable";
    case GrabFrozen:
        return "GrabFrozen";
    default:
        return "unknown";
    }
}

int Grab(Display* display) {
    Window root = DefaultRootWindow(display);
    int keyboard = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    std::printf("keyboard: %s\n", GrabAnswer(keyboard));
    int pointer =
        XGrabPointer(display, root, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    std::printf("pointer: %s\n", GrabAnswer(pointer));
    if (keyboard == GrabSuccess) XUngrabKeyboard(display, CurrentTime);
    if (pointer == GrabSuccess) XUngrabPointer(display, CurrentTime);
    XSync(display, False);
    return keyboard == GrabSuccess || pointer == GrabSuccess ? 1 : 0;
}

int Delete(Display* display, const char* id) {
    char* end = nullptr;
    Window window = std::strtoul(id, &end, 0);
    if (!*id || *end) {
        std::fprintf(stderr, "x_witness: not a window id: %s\n", id);
        return 2;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

void TakeFocus(Display* display, Window window) {
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
}

int Record(Display* display, const char* path, const char* title) {
    std::FILE* file = std::fopen(path, "a");
    if (!file) {
        std::perror(path);
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 40, 40, 160, 80, 1,
                                        BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window, title);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                    static_cast<int>(std::strlen(title)));
    XClassHint classHint{const_cast<char*>("x_witness"), const_cast<char*>("XWitness")};
    XSetClassHint(display, window, &classHint);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window, &hints);
    XSelectInput(display, window, KeyPressMask | ButtonPressMask | StructureNotifyMask);
    XMapWindow(display, window);
    XFlush(display);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event); // the display gone ends the program in Xlib's handler
        switch (event.type) {
        case MapNotify:
        case ButtonPress:
            TakeFocus(display, window);
            break;
        case KeyPress: {
            KeySym keysym = NoSymbol;
            char text[16];
            XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
            const char* name = XKeysymToString(keysym);
            std::fprintf(file, "%s\n", name ? name : "NoSymbol");
            std::fflush(file);
            break;
        }
        default:
            break;
        }
    }
}

int Keysyms(Display* display, char** names, int count) {
    int low = 0, high = 0;
    XDisplayKeycodes(display, &low, &high);
    int perKey = 0;
    KeySym* map = XGetKeyboardMapping(display, KeyCode(low), high - low + 1, &perKey);
    if (!map) return 2;
    int status = 0, given = 0;
    for (int key = high; key >= low && given < count; key--) {
        KeySym* syms = map + size_t(key - low) * size_t(perKey);
        bool empty = true;
        for (int i = 0; i < perKey; i++) empty = empty && syms[i] == NoSymbol;
        if (!empty) continue;
        KeySym wanted = XStringToKeysym(names[given]);
        if (wanted == NoSymbol) {
            std::fprintf(stderr, "x_witness: no keysym named %s\n", names[given]);
            status = 2;
            break;
        }
        KeySym both[2] = {wanted, wanted};
        XChangeKeyboardMapping(display, key, 2, both, 1);
        given++;
    }
    XFree(map);
    XSync(display, False);
    if (status == 0 && given < count) {
        std::fprintf(stderr, "x_witness: no free key left\n");
        status = 2;
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    bool record = (argc == 3 || argc == 4) && std::strcmp(argv[1], "record") == 0;
    bool grab = argc == 2 && std::strcmp(argv[1], "grab") == 0;
    bool remove = argc == 3 && std::strcmp(argv[1], "delete") == 0;
    bool keysyms = argc >= 3 && std::strcmp(argv[1], "keysyms") == 0;
    if (!record && !grab && !remove && !keysyms) {
        std::fprintf(stderr, "usage: x_witness record FILE [TITLE] | x_witness delete ID | "
                             "x_witness grab | x_witness keysyms NAME...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x_witness: cannot open the display\n");
        return 2;
    }
    int status = record    ? Record(display, argv[2], argc == 4 ? argv[3] : "witness")
                 : remove  ? Delete(display, argv[2])
                 : keysyms ? Keysyms(display, argv + 2, argc - 2)
                           : Grab(display);
    XCloseDisplay(display);
    return status;
}
