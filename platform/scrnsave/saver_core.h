// The saver window as the library makes and handles it on every system: its class, its
// full-screen form, and the library's handling of its messages around the program's procedure
// and in DefScreenSaverProc. What a system adds (the Linux lock, Windows' validation of the
// paints it swallows) comes in through SaverWindow's hooks.
#pragma once

#include "platform/scrnsave/dismissal.h"
#include "platform/user.h"

namespace pyxle::platform::scrnsave {

inline constexpr char kSaverTitle[] = "Screen Saver";
inline constexpr char kPreviewTitle[] = "Preview";

// Registers the saver window class, whose windows hand their messages to `programProc` after
// the library's own handling; false when it cannot be registered.
bool RegisterSaverClass(WNDPROC programProc);
// The full-screen saver window: top-most, pop-up, over every monitor. Null on failure.
HWND CreateFullScreenSaver();

// The saver window class with `windowProc` as its procedure: black, with the saver's icon.
WNDCLASSA SaverWindowClass(WNDPROC windowProc);
// Sets full-screen mode and creates the window of CreateFullScreenSaver. Null on failure.
HWND CreateScreenCover();

// One run's saver window: the library's handling of its messages, shared by both systems.
class SaverWindow {
public:
    virtual ~SaverWindow() = default;

    // A new run whose window hands its messages to `program` (DefScreenSaverProc when null).
    void Begin(WNDPROC program);
    // The saver window's procedure: the library's handling, then the program's.
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // DefScreenSaverProc.
    LRESULT DefaultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Posts WM_CLOSE unless the last one posted is still in the queue.
    void RequestClose(HWND hwnd);
    // Whether the close was accepted: timer, paint and input no longer reach the program.
    bool CloseAccepted() const { return closeAccepted_; }

protected:
    // The system's own handling before the library's: true, with `result`, when the message
    // goes no further.
    virtual bool HandleFirst(HWND, UINT, WPARAM, LPARAM, LRESULT*) { return false; }
    // The full-screen window was created (the cursor hidden) or is gone (the cursor back).
    virtual void FullScreenCreated(HWND) {}
    virtual void FullScreenGone() {}
    // A paint after the accepted close, which the program does not see.
    virtual void PaintSwallowed(HWND) {}
    // Whether a WM_CLOSE that reaches DefScreenSaverProc full screen ends the saver.
    virtual bool CloseAllowed(HWND) { return true; }
    // WM_SETCURSOR over the full-screen window, before it answers that the cursor is set.
    virtual void CursorOverScreen() {}

private:
    WNDPROC program_ = nullptr;
    bool closeAccepted_ = false;
    bool closePending_ = false; // a WM_CLOSE of the dismissal rules waits in the queue
    DismissalRules rules_;
};

} // namespace pyxle::platform::scrnsave
