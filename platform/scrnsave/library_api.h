// What the screen-saver library and the saver program give each other, the same on every
// system: the program's three callbacks, the library's DefScreenSaverProc and globals, the
// resource ids and the saver window's class name.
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
