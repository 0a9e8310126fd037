// The saver window's class, its full-screen form, and the library's handling of its messages
// that both systems share.
#include "platform/scrnsave/saver_core.h"

#include "platform/gdi.h"
#include "platform/scrnsave/library_api.h"

// Each message passes through the HandleFirst hook, then the library's own switch, then the
// program's procedure, which may hand it on to DefaultProc. Input that dismisses the saver does
// not destroy the window: it posts WM_CLOSE, which takes the same path, and DefaultProc destroys
// the window once CloseAllowed agrees. fChildPreview must be set before the window is created,
// since WM_CREATE already reads it.
HINSTANCE hMainInstance = nullptr;
HWND hMainWindow = nullptr;
BOOL fChildPreview = FALSE;

namespace pyxle::platform::scrnsave {
namespace {

#ifndef WM_HELP
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_CONTEXTMENU = 0x007B;
#endif

} // namespace

WNDCLASSA SaverWindowClass(WNDPROC windowProc) {
    WNDCLASSA wc{};
    wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = hMainInstance;
    wc.hIcon = LoadIconA(hMainInstance, MAKEINTRESOURCEA(ID_APP));
    wc.hCursor = nullptr;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = WINDOWS_SCREEN_SAVER_CLASS;
    return wc;
}

HWND CreateScreenCover() {
    fChildPreview = FALSE;
    // Over every monitor: one left uncovered would show the desktop, locked or not.
    return CreateWindowExA(
        WS_EX_TOPMOST, WINDOWS_SCREEN_SAVER_CLASS, kSaverTitle, WS_POPUP | WS_VISIBLE,
        GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
        GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN), nullptr,
        nullptr, hMainInstance, nullptr);
}

// Resets what the last run left; a stale closeAccepted_ would keep timers, paints and input from
// the new program.
void SaverWindow::Begin(WNDPROC program) {
    program_ = program;
    closeAccepted_ = false;
    closePending_ = false;
    rules_.Reset();
}

void SaverWindow::RequestClose(HWND hwnd) {
    if (closePending_) return;
    // Set only if the post succeeded, so after a failure the next input tries again, while a burst
    // of mouse moves queues one close.
    closePending_ = PostMessageA(hwnd, WM_CLOSE, 0, 0) != FALSE;
}

LRESULT SaverWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleFirst(hwnd, message, wParam, lParam, &result)) return result;
    bool preview = fChildPreview != FALSE;
    switch (message) {
    case WM_CREATE:
        hMainWindow = hwnd;
        if (!preview) {
            ShowCursor(FALSE);
            FullScreenCreated(hwnd);
        }
        break;
    case WM_CLOSE:
        // Whatever the program does with it, the close asked for has come: the next input
        // asks again.
        closePending_ = false;
        break;
    case WM_SETTEXT:
        return FALSE;
    case WM_SYSCOMMAND:
        if (!preview && IsBlockedCommand(wParam)) return FALSE;
        break;
    case WM_HELP:
    case WM_CONTEXTMENU:
        if (preview) {
            HWND parent = GetParent(hwnd);
            return parent ? SendMessageA(parent, message, wParam, lParam) : 0;
        }
        break;
    case WM_TIMER:
        if (closeAccepted_) return 0;
        break;
    case WM_PAINT:
        if (closeAccepted_) {
            // Lets a system validate the region, which on Windows would otherwise bring WM_PAINT
            // back endlessly.
            PaintSwallowed(hwnd);
            return 0;
        }
        break;
    default:
        if (closeAccepted_ && IsInput(message)) return 0;
        break;
    }
    result = program_ ? program_(hwnd, message, wParam, lParam)
                      : DefScreenSaverProc(hwnd, message, wParam, lParam);
    // Done after the program has handled its last message, so hMainWindow is still valid during
    // its teardown.
    if (message == WM_NCDESTROY && hMainWindow == hwnd) {
        hMainWindow = nullptr;
        if (!preview) {
            ShowCursor(TRUE);
            FullScreenGone();
        }
    }
    return result;
}

LRESULT SaverWindow::DefaultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only messages the program passes on get here, so input it keeps to itself does not end the
    // saver.
    if (!fChildPreview && rules_.Dismisses(message, lParam)) RequestClose(hwnd);
    switch (message) {
    case WM_CLOSE:
        closePending_ = false;
        if (!fChildPreview && !CloseAllowed(hwnd)) return 0;
        // Set before DestroyWindow, which sends WM_DESTROY and WM_NCDESTROY before it returns.
        closeAccepted_ = true;
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        // Ends the message loop; a program that handles WM_DESTROY itself must still pass it on or
        // post the quit.
        PostQuitMessage(0);
        return 0;
    case WM_SETCURSOR:
        // No cursor over the full-screen saver.
        if (!fChildPreview) {
            CursorOverScreen();
            return TRUE;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace pyxle::platform::scrnsave
