// The screen-saver library: the process entry, the command-line modes, the saver window and
// its default handling. A saver program defines the three callbacks of library_api.h; the
// library calls them.
//
// Modes, by the first letter after the program path, skipping blanks, '-' and '/', in either
// case: "s" full screen; "p" or "l" and a window id ("/p 1234", "/p:1234", "/p 0x4d2"), a
// preview inside that window, which is one of the program's own windows or else a foreign
// native window (an X11 window id); "c" the configuration, owned by the foreground window; none
// the configuration without owner; "a" the saver password's change. Beside them, and after
// them, the options of an XScreenSaver hack: "--window-id ID" (or "-window-id") a preview as
// "/p", "--root" (or "-root") a preview on the window in XSCREENSAVER_WINDOW, else on the root
// window; the last window named counts. "--help" or "-h" print the usage on standard output
// and end with 0; anything else, or a window id that names no window, prints what is wrong
// with the usage on standard error and ends with 1.
#pragma once

#include "platform/scrnsave/library_api.h"

// The whole program: selects the display backend, then runs the mode the command line names
// with the program's three callbacks. Answers the process's exit status.
int ScreenSaverMain(int argc, char** argv);

// The callbacks a run uses; ScreenSaverMain passes the program's three.
struct ScreenSaverCallbacks {
    LRESULT(CALLBACK* saverProc)(HWND, UINT, WPARAM, LPARAM);
    INT_PTR(CALLBACK* configureDialog)(HWND, UINT, WPARAM, LPARAM);
    BOOL(CALLBACK* registerDialogClasses)(HANDLE);
};

// ScreenSaverMain without the choice of backend: runs on the one in use (headless in tests).
int RunScreenSaver(int argc, char** argv, const ScreenSaverCallbacks& callbacks);
