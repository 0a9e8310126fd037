// The saver window's class and creation, the library's handling around the program's procedure,
// DefScreenSaverProc with its dismissal rules and the password check on close, and the answer
// to a request to end the process.
#include "platform/scrnsave/saver_window.h"

#include "platform/gdi.h"
#include "platform/scrnsave.h"
#include "platform/scrnsave/dismissal.h"
#include "platform/scrnsave/messages.h"
#include "platform/scrnsave/password.h"
#include "platform/user/native_window.h"
#include "platform/user/quit_handler.h"

HINSTANCE hMainInstance = nullptr;
HWND hMainWindow = nullptr;
BOOL fChildPreview = FALSE;

namespace pyxle::platform::scrnsave {
namespace {

// Posted to the saver window when the process is asked to end; never reaches the program.
constexpr UINT kEndRequested = 0xC0DE;
#ifndef WM_HELP
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_CONTEXTMENU = 0x007B;
#endif

struct SaverState {
    WNDPROC program = nullptr;
    bool closeAccepted = false; // timer, paint and input no longer reach the program
    bool closePending = false;  // a WM_CLOSE of the dismissal rules waits in the queue
    bool asking = false;        // the password prompt shows
    bool locked = false;        // full screen with the password: a screen lock
    DismissalRules rules;
};

SaverState gSaver;

// With the password on, a close asks for it where the display lets a lock hold keyboard and
// mouse; elsewhere (Wayland) the saver is no lock and does not pretend to be one.
bool AsksPassword() {
    return PasswordEnabled() && DisplayHoldsInput();
}

void RequestClose(HWND hwnd) {
    if (gSaver.closePending) return;
    gSaver.closePending = PostMessageA(hwnd, WM_CLOSE, 0, 0) != FALSE;
}

// SIGTERM, SIGINT or the session ending: the saver window goes, so the program tears its work
// down and the process ends normally.
void OnEndRequested() {
    if (hMainWindow && IsWindow(hMainWindow))
        PostMessageA(hMainWindow, kEndRequested, 0, 0);
    else
        PostQuitMessage(0);
}

// The library's handling before the program's procedure sees a message.
LRESULT CALLBACK SaverWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    bool preview = fChildPreview != FALSE;
    switch (message) {
    case kEndRequested:
        DestroyWindow(hwnd);
        return 0;
    case WM_CREATE:
        hMainWindow = hwnd;
        if (!preview) {
            ShowCursor(FALSE);
            gSaver.locked = AsksPassword();
            if (gSaver.locked)
                MakeScreenLock(hwnd);
            else if (PasswordEnabled())
                TellNoLock(DisplayKindName());
            GrabInput(hwnd); // no other window can be reached while the saver runs
        }
        break;
    case WM_CLOSE:
        // Whatever the program does with it, the close asked for has come: the next input
        // asks again, and every close that is accepted passes the password check.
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
        // No frame loop runs under the prompt: the loop would pump the saver's messages alone
        // and leave the prompt's waiting until the saver's close came.
        if (gSaver.closeAccepted || gSaver.asking) return 0;
        break;
    case WM_PAINT:
        if (gSaver.closeAccepted) return 0;
        break;
    case kLockInputMessage:
        // Another program took keyboard or mouse, or they came back: the prompt says so, and
        // comes up to say it.
        if (gSaver.locked) {
            TellPromptInputHeld(wParam != FALSE);
            if (!wParam && !gSaver.asking && !gSaver.closeAccepted) RequestClose(hwnd);
        }
        return 0;
    case WM_CHAR:
    case WM_UNICHAR:
        // What is typed at a lock is the password, the key that wakes it included; it never
        // reaches the program.
        if (gSaver.locked && !gSaver.closeAccepted) {
            TypeIntoPrompt(message == WM_CHAR ? uint32_t(static_cast<uint8_t>(wParam))
                                              : uint32_t(wParam));
            if (!gSaver.asking) RequestClose(hwnd);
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
        if (!preview) {
            ShowCursor(TRUE);
            GrabInput(nullptr);
        }
    }
    return result;
}

} // namespace

bool RegisterSaverClass(WNDPROC programProc) {
    gSaver = SaverState{};
    gSaver.program = programProc;
    ResetPasswordPrompt();
    SetQuitHandler(OnEndRequested);
    WNDCLASSA wc{};
    wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = SaverWindowProc;
    wc.hInstance = hMainInstance;
    wc.hIcon = LoadIconA(hMainInstance, MAKEINTRESOURCEA(ID_APP));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = WINDOWS_SCREEN_SAVER_CLASS;
    if (RegisterClassA(&wc)) return true;
    // Registered by an earlier run in this process: still ours to use.
    WNDCLASSA existing;
    return GetClassInfoA(hMainInstance, WINDOWS_SCREEN_SAVER_CLASS, &existing) &&
           existing.lpfnWndProc == SaverWindowProc;
}

HWND CreateFullScreenSaver() {
    fChildPreview = FALSE;
    // Over every monitor: one left uncovered would show the desktop, locked or not.
    return CreateWindowExA(
        WS_EX_TOPMOST, WINDOWS_SCREEN_SAVER_CLASS, kSaverTitle, WS_POPUP | WS_VISIBLE,
        GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
        GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN), nullptr,
        nullptr, hMainInstance, nullptr);
}

HWND CreatePreviewSaver(uintptr_t handle) {
    fChildPreview = TRUE;
    HWND parent = reinterpret_cast<HWND>(handle);
    RECT client{};
    if (parent != GetDesktopWindow() && IsWindow(parent) && GetClientRect(parent, &client))
        return CreateWindowExA(0, WINDOWS_SCREEN_SAVER_CLASS, kPreviewTitle, WS_CHILD | WS_VISIBLE,
                               0, 0, client.right, client.bottom, parent, nullptr, hMainInstance,
                               nullptr);
    return CreateWindowInNative(handle, 0, WINDOWS_SCREEN_SAVER_CLASS, kPreviewTitle,
                                WS_POPUP | WS_VISIBLE, hMainInstance, nullptr);
}

} // namespace pyxle::platform::scrnsave

using namespace pyxle::platform::scrnsave;

LRESULT CALLBACK DefScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!fChildPreview && gSaver.rules.Dismisses(message, lParam)) RequestClose(hwnd);
    switch (message) {
    case WM_CLOSE:
        gSaver.closePending = false;
        if (!fChildPreview && AsksPassword()) {
            // A close that comes while the prompt shows (a window manager's) is refused.
            if (gSaver.asking) return 0;
            gSaver.asking = true;
            bool right = AskPassword(hwnd);
            gSaver.asking = false;
            if (!IsWindow(hwnd)) return 0;    // ended meanwhile, by a signal
            pyxle::platform::GrabInput(hwnd); // back from the prompt
            if (!right) return 0;             // refused: the window stays
        }
        gSaver.closeAccepted = true;
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_SETCURSOR:
        if (!fChildPreview) return TRUE; // no cursor over the full-screen saver
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
