// Windows drawn inside a foreign native window (an X11 window id handed out by another
// program), for the screen-saver library's preview.
#pragma once

#include "platform/user.h"

#include <cstdint>

namespace pyxle::platform {

// A top-level window whose surface draws inside the native window `nativeParent`, sized to
// that window's client area. Null with ERROR_INVALID_WINDOW_HANDLE when `nativeParent` names
// no window the backend can draw inside; else as CreateWindowExA.
HWND CreateWindowInNative(uintptr_t nativeParent, DWORD exStyle, LPCSTR className,
                          LPCSTR windowName, DWORD style, HINSTANCE instance, LPVOID param);

// The native id of the display's root window, for a preview drawn on it; 0 where there is none.
uintptr_t NativeRootWindow();

// What the display offers beyond this program's windows: other programs' windows to draw
// inside (a preview's, the root window), and a hold on keyboard and mouse that makes a screen
// lock (MakeScreenLock, GrabInput); a Wayland compositor offers neither. The display's kind
// ("X11", "Wayland") names it in messages.
bool DisplayLendsWindows();
bool DisplayHoldsInput();
const char* DisplayKindName();

// Whether another program on the same display shows a top-level window of that class and
// title (FindWindowA sees only this program's windows); if so, it is brought forward.
bool RaiseOtherProgramsWindow(LPCSTR className, LPCSTR windowName);

// Keyboard and mouse go to this top-level window alone (grabbed on a real display), so that no
// other program's window can be reached; null lets them go. Where the display refuses, the
// backend tries again as the window shows.
void GrabInput(HWND hwnd);

// The top-level window becomes a screen lock until it goes: the window manager cannot touch
// it, it stays on screen above every other window, the grab GrabInput gives it lasts as long
// as it does, and the display's requests to close it are dropped. Top-level windows it owns
// (its prompt) are made the same. Called before the window first shows.
void MakeScreenLock(HWND hwnd);
// Posted to a screen lock when its hold on keyboard and mouse changes: wParam TRUE when it has
// them again, FALSE when another program holds them. The platform's own message (the last of
// the system's range), for the screen-saver library.
inline constexpr UINT kLockInputMessage = 0x03FF;

} // namespace pyxle::platform
