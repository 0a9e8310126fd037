// The saver window on Linux: what the library adds to the shared handling (the screen lock
// with its password check on close, the hold on keyboard and mouse), the preview inside a
// window of ours or a native one, and the answer to a request to end the process.
#include "platform/scrnsave/saver_window.h"

#include "platform/scrnsave.h"
#include "platform/scrnsave/messages.h"
#include "platform/scrnsave/password.h"
#include "platform/user/native_window.h"
#include "platform/user/quit_handler.h"

namespace pyxle::platform::scrnsave {
namespace {

// Posted to the saver window when the process is asked to end; never reaches the program.
constexpr UINT kEndRequested = 0xC0DE;

// With the password on, a close asks for it where the display lets a lock hold keyboard and
// mouse; elsewhere (Wayland) the saver is no lock and does not pretend to be one.
bool AsksPassword() {
    return PasswordEnabled() && DisplayHoldsInput();
}

class LinuxSaverWindow : public SaverWindow {
public:
    // A new run: no prompt, no lock.
    void Start(WNDPROC program) {
        Begin(program);
        asking_ = false;
        locked_ = false;
    }

protected:
    bool HandleFirst(HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT* result) override {
        switch (message) {
        case kEndRequested:
            DestroyWindow(hwnd);
            *result = 0;
            return true;
        case WM_TIMER:
            // No frame loop runs under the prompt: the loop would pump the saver's messages
            // alone and leave the prompt's waiting until the saver's close came.
            *result = 0;
            return asking_;
        case kLockInputMessage:
            // Another program took keyboard or mouse, or they came back: the prompt says so,
            // and comes up to say it.
            if (locked_) {
                TellPromptInputHeld(wParam != FALSE);
                if (!wParam && !asking_ && !CloseAccepted()) RequestClose(hwnd);
            }
            *result = 0;
            return true;
        case WM_CHAR:
        case WM_UNICHAR:
            // What is typed at a lock is the password, the key that wakes it included; it never
            // reaches the program.
            if (!locked_ || CloseAccepted()) return false;
            TypeIntoPrompt(message == WM_CHAR ? uint32_t(static_cast<uint8_t>(wParam))
                                              : uint32_t(wParam));
            if (!asking_) RequestClose(hwnd);
            *result = 0;
            return true;
        default:
            return false;
        }
    }

    void FullScreenCreated(HWND hwnd) override {
        locked_ = AsksPassword();
        if (locked_)
            MakeScreenLock(hwnd);
        else if (PasswordEnabled())
            TellNoLock(DisplayKindName());
        GrabInput(hwnd); // no other window can be reached while the saver runs
    }

    void FullScreenGone() override { GrabInput(nullptr); }

    // Every close that is accepted passes the password check; one that comes while the prompt
    // shows (a window manager's) is refused.
    bool CloseAllowed(HWND hwnd) override {
        if (!AsksPassword()) return true;
        if (asking_) return false;
        asking_ = true;
        bool right = AskPassword(hwnd);
        asking_ = false;
        if (!IsWindow(hwnd)) return false; // ended meanwhile, by a signal
        GrabInput(hwnd);                   // back from the prompt
        return right;                      // refused: the window stays
    }

private:
    bool asking_ = false; // the password prompt shows
    bool locked_ = false; // full screen with the password: a screen lock
};

LinuxSaverWindow gSaver;

// SIGTERM, SIGINT or the session ending: the saver window goes, so the program tears its work
// down and the process ends normally.
void OnEndRequested() {
    if (hMainWindow && IsWindow(hMainWindow))
        PostMessageA(hMainWindow, kEndRequested, 0, 0);
    else
        PostQuitMessage(0);
}

LRESULT CALLBACK SaverWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return gSaver.WindowProc(hwnd, message, wParam, lParam);
}

} // namespace

bool RegisterSaverClass(WNDPROC programProc) {
    gSaver.Start(programProc);
    ResetPasswordPrompt();
    SetQuitHandler(OnEndRequested);
    WNDCLASSA wc = SaverWindowClass(SaverWindowProc);
    if (RegisterClassA(&wc)) return true;
    // Registered by an earlier run in this process: still ours to use.
    WNDCLASSA existing;
    return GetClassInfoA(hMainInstance, WINDOWS_SCREEN_SAVER_CLASS, &existing) &&
           existing.lpfnWndProc == SaverWindowProc;
}

HWND CreateFullScreenSaver() {
    return CreateScreenCover();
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

LRESULT CALLBACK DefScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return pyxle::platform::scrnsave::gSaver.DefaultProc(hwnd, message, wParam, lParam);
}
