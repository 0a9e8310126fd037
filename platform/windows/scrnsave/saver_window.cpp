// The saver window's class and creation, the library's handling around the program's procedure,
// and DefScreenSaverProc with its dismissal rules. There is no password check of the library's
// own: where the saver is set to be secure, Windows locks the workstation itself when the saver
// ends.
#include "platform/windows/scrnsave/saver_window.h"

#include "platform/scrnsave.h"
#include "platform/scrnsave/dismissal.h"

HINSTANCE hMainInstance = nullptr;
HWND hMainWindow = nullptr;
BOOL fChildPreview = FALSE;

namespace pyxle::platform::scrnsave {
namespace {

struct SaverState {
    WNDPROC program = nullptr;
    bool closeAccepted = false; // timer, paint and input no longer reach the program
    bool closePending = false;  // a WM_CLOSE of the dismissal rules waits in the queue
    DismissalRules rules;
};

SaverState gSaver;

void RequestClose(HWND hwnd) {
    if (gSaver.closePending) return;
    gSaver.closePending = PostMessageA(hwnd, WM_CLOSE, 0, 0) != FALSE;
}

// The library's handling before the program's procedure sees a message.
LRESULT CALLBACK SaverWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    bool preview = fChildPreview != FALSE;
    switch (message) {
    case WM_CREATE:
        hMainWindow = hwnd;
        if (!preview) ShowCursor(FALSE);
        break;
    case WM_CLOSE:
        // The close asked for has come: the next input asks again.
        gSaver.closePending = false;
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
        if (gSaver.closeAccepted) return 0;
        break;
    case WM_PAINT:
        // Validated, or Windows would ask again at once.
        if (gSaver.closeAccepted) {
            ValidateRect(hwnd, nullptr);
            return 0;
        }
        break;
    default:
        if (gSaver.closeAccepted && IsInput(message)) return 0;
        break;
    }
    LRESULT result = gSaver.program ? gSaver.program(hwnd, message, wParam, lParam)
                                    : DefScreenSaverProc(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY && hMainWindow == hwnd) {
        hMainWindow = nullptr;
        if (!preview) ShowCursor(TRUE);
    }
    return result;
}

} // namespace

bool RegisterSaverClass(WNDPROC programProc) {
    gSaver = SaverState{};
    gSaver.program = programProc;
    WNDCLASSA wc{};
    wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = SaverWindowProc;
    wc.hInstance = hMainInstance;
    wc.hIcon = LoadIconA(hMainInstance, MAKEINTRESOURCEA(ID_APP));
    wc.hCursor = nullptr;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = WINDOWS_SCREEN_SAVER_CLASS;
    return RegisterClassA(&wc) != 0;
}

HWND CreateFullScreenSaver() {
    fChildPreview = FALSE;
    // Over every monitor: one left uncovered would show the desktop.
    HWND saver = CreateWindowExA(
        WS_EX_TOPMOST, WINDOWS_SCREEN_SAVER_CLASS, kSaverTitle, WS_POPUP | WS_VISIBLE,
        GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
        GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN), nullptr,
        nullptr, hMainInstance, nullptr);
    // Keys go to the window that has the focus.
    if (saver) SetForegroundWindow(saver);
    return saver;
}

HWND CreatePreviewSaver(HWND parent) {
    fChildPreview = TRUE;
    RECT client{};
    if (!IsWindow(parent) || !GetClientRect(parent, &client)) return nullptr;
    return CreateWindowExA(0, WINDOWS_SCREEN_SAVER_CLASS, kPreviewTitle, WS_CHILD | WS_VISIBLE, 0,
                           0, client.right - client.left, client.bottom - client.top, parent,
                           nullptr, hMainInstance, nullptr);
}

} // namespace pyxle::platform::scrnsave

using namespace pyxle::platform::scrnsave;

LRESULT CALLBACK DefScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!fChildPreview && gSaver.rules.Dismisses(message, lParam)) RequestClose(hwnd);
    switch (message) {
    case WM_CLOSE:
        gSaver.closePending = false;
        gSaver.closeAccepted = true;
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_SETCURSOR:
        // No cursor over the full-screen saver.
        if (!fChildPreview) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
