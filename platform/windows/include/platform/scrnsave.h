// The screen-saver library on Windows: the system's entry, command-line modes and saver window,
// given by our own library (platform/windows/scrnsave/) in place of the SDK's, with the same
// callbacks and globals as on Linux.
#pragma once

#include "platform/user.h"

// ---- Defined by the saver program
LRESULT CALLBACK ScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam,
                                            LPARAM lParam);
BOOL CALLBACK RegisterDialogClasses(HANDLE instance);

// ---- Given by the library
LRESULT CALLBACK DefScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

extern HINSTANCE hMainInstance;
extern HWND hMainWindow;
extern BOOL fChildPreview;

#define IDS_DESCRIPTION 1
#define ID_APP 100
#define DLG_SCRNSAVECONFIGURE 2003

#define WINDOWS_SCREEN_SAVER_CLASS "WindowsScreenSaverClass"
