// What the native display holds beyond this program's windows: its root window and the
// top-level windows of other programs.
#include "platform/user/native_window.h"
#include "platform/user/user_private.h"

uintptr_t pyxle::platform::NativeRootWindow() {
    return user::B().NativeRootWindow();
}

bool pyxle::platform::RaiseOtherProgramsWindow(LPCSTR className, LPCSTR windowName) {
    if (IS_INTRESOURCE(className) || IS_INTRESOURCE(windowName)) return false;
    return user::B().RaiseOtherProgramsWindow(className, windowName);
}
