// The screen-saver library: the process entry, the command-line modes, the saver window and
// its default handling. A saver program defines the three callbacks below; the library calls
// them.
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

#include "platform/user.h"

// ---- Defined by the saver program
// The saver window's procedure; passes what it does not handle to DefScreenSaverProc.
LRESULT CALLBACK ScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The configuration dialog's procedure (template DLG_SCRNSAVECONFIGURE).
INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam,
                                            LPARAM lParam);
// Registers window classes the configuration dialog needs; the dialog opens only on TRUE.
BOOL CALLBACK RegisterDialogClasses(HANDLE instance);

// ---- Given by the library
// Full screen: a key press, a mouse button press or a mouse move of more than 4 pixels (the
// horizontal and vertical distance added up) from the last position posts WM_CLOSE. In preview
// none of these close the window. WM_CLOSE destroys the window; WM_DESTROY posts WM_QUIT.
LRESULT CALLBACK DefScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The program's module instance, set before any callback runs.
extern HINSTANCE hMainInstance;
// The saver window while it exists, else null.
extern HWND hMainWindow;
// TRUE when the saver runs as a preview inside another window.
extern BOOL fChildPreview;

#define IDS_DESCRIPTION 1          // string: the saver's name
#define ID_APP 100                 // icon of the saver window
#define DLG_SCRNSAVECONFIGURE 2003 // dialog template of the configuration

#define WINDOWS_SCREEN_SAVER_CLASS "WindowsScreenSaverClass"

// The whole program: selects the display backend, then runs the mode the command line names
// with the three callbacks above. Answers the process's exit status.
int ScreenSaverMain(int argc, char** argv);

// The callbacks a run uses; ScreenSaverMain passes the three above.
struct ScreenSaverCallbacks {
    LRESULT(CALLBACK* saverProc)(HWND, UINT, WPARAM, LPARAM);
    INT_PTR(CALLBACK* configureDialog)(HWND, UINT, WPARAM, LPARAM);
    BOOL(CALLBACK* registerDialogClasses)(HANDLE);
};

// ScreenSaverMain without the choice of backend: runs on the one in use (headless in tests).
int RunScreenSaver(int argc, char** argv, const ScreenSaverCallbacks& callbacks);
