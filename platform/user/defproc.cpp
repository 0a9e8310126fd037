// The default handling of window messages.
#include "platform/user/user_private.h"

using namespace pyxle::platform::user;

// Supplies the fallback behaviour for messages that a window procedure passes on. SC_CLOSE is sent
// back as WM_CLOSE, so the window's own procedure can answer it before the default destroys the
// window; unhandled messages and unknown windows give 0.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_SETTEXT: {
        auto text = reinterpret_cast<LPCSTR>(lParam);
        w->text = text && !IS_INTRESOURCE(text) ? text : "";
        return TRUE;
    }
    case WM_GETTEXT: {
        int copied;
        CopyText(w->text, reinterpret_cast<LPSTR>(lParam), int(wParam), &copied);
        return copied;
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(w->text.size());
    default:
        return 0;
    }
}
