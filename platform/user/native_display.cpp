// What the native display holds beyond this program's windows: its root window and the
// top-level windows of other programs.
#include "platform/user/native_window.h"
#include "platform/user/user_private.h"

// Passes requests about the display on to the backend, turning a window handle into the surface of
// its top-level window first.
uintptr_t pyxle::platform::NativeRootWindow() {
    return user::B().NativeRootWindow();
}

void pyxle::platform::GrabInput(HWND hwnd) {
    user::Window* w = hwnd ? user::Find(user::TopLevelOf(hwnd)) : nullptr;
    // Surface 0 releases the grab, so an unknown window has the same effect as null.
    user::B().GrabInput(w ? w->surface : 0);
}

void pyxle::platform::MakeScreenLock(HWND hwnd) {
    user::Window* w = hwnd ? user::Find(user::TopLevelOf(hwnd)) : nullptr;
    // Locking happens once per window; later calls change nothing.
    if (!w || w->lock) return;
    w->lock = true;
    if (w->surface) user::B().LockSurface(w->surface);
}

bool pyxle::platform::DisplayLendsWindows() {
    return user::B().Traits().foreignWindows;
}

bool pyxle::platform::DisplayHoldsInput() {
    return user::B().Traits().holdsInput;
}

const char* pyxle::platform::DisplayKindName() {
    return user::B().Traits().name;
}

bool pyxle::platform::RaiseOtherProgramsWindow(LPCSTR className, LPCSTR windowName) {
    // Small integers in place of string pointers, null among them, cannot be compared as names.
    if (IS_INTRESOURCE(className) || IS_INTRESOURCE(windowName)) return false;
    return user::B().RaiseOtherProgramsWindow(className, windowName);
}
