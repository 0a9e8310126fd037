// A run of the screen saver: the mode of the command line, then the thread's message loop.
#include "platform/kernel.h"
#include "platform/scrnsave.h"
#include "platform/scrnsave/command_line.h"
#include "platform/scrnsave/messages.h"
#include "platform/scrnsave/password.h"
#include "platform/scrnsave/saver_window.h"
#include "platform/user/native_window.h"

#include <cstdlib>

namespace pyxle::platform::scrnsave {
namespace {

constexpr int kFailed = -1;

// The configuration dialog, modal over its owner (none when null).
int Configure(HWND owner, const ScreenSaverCallbacks& callbacks) {
    if (callbacks.registerDialogClasses && !callbacks.registerDialogClasses(hMainInstance))
        return kFailed;
    INT_PTR result = DialogBoxParamA(hMainInstance, MAKEINTRESOURCEA(DLG_SCRNSAVECONFIGURE), owner,
                                     callbacks.configureDialog, 0);
    // Asked to end while it ran (a signal): the request's status.
    MSG msg;
    if (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return int(msg.wParam);
    return result == -1 ? kFailed : 0;
}

// The saver window goes if it is still there, so that the program tears its work down, and
// the WM_QUIT that its going posts is taken: a later run starts with an empty queue.
int EndRun(HWND saver, int status) {
    if (IsWindow(saver)) DestroyWindow(saver);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    return status;
}

// Runs the thread's messages until WM_QUIT, or until the saver window has gone (whoever took
// its WM_QUIT from the queue); answers the exit status.
int MessageLoop(HWND saver) {
    MSG msg;
    for (;;) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) return EndRun(saver, int(msg.wParam));
        // Nothing can ever arrive: a failure.
        if (got == -1) return EndRun(saver, kFailed);
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        if (!IsWindow(saver)) {
            int status = 0;
            if (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) status = int(msg.wParam);
            return EndRun(saver, status);
        }
    }
}

int RunSaver(HWND saver) {
    if (!saver) return kFailed;
    return MessageLoop(saver);
}

// A preview "on the root window" goes where XScreenSaver says its hacks draw, as every hack
// does: the window in XSCREENSAVER_WINDOW, else the display's root window.
int RunRootPreview() {
    if (const char* given = std::getenv("XSCREENSAVER_WINDOW"); given && *given) {
        uintptr_t window = ParseWindowId(given);
        if (!window)
            return RefuseCommandLine(std::string("XSCREENSAVER_WINDOW=\"") + given +
                                     "\" is not a window id");
        HWND saver = CreatePreviewSaver(window);
        return saver ? MessageLoop(saver) : RefusePreviewWindow(window);
    }
    uintptr_t root = pyxle::platform::NativeRootWindow();
    HWND saver = root ? CreatePreviewSaver(root) : nullptr;
    if (!saver) return RefuseCommandLine("there is no root window to draw on");
    return MessageLoop(saver);
}

} // namespace
} // namespace pyxle::platform::scrnsave

using namespace pyxle::platform::scrnsave;

int RunScreenSaver(int argc, char** argv, const ScreenSaverCallbacks& callbacks) {
    hMainInstance = GetModuleHandleA(nullptr);
    hMainWindow = nullptr;
    fChildPreview = FALSE;
    Command command = ParseCommandLine(argc, argv);
    switch (command.mode) {
    case Mode::Configure:
        return Configure(GetForegroundWindow(), callbacks);
    case Mode::ConfigureNoOwner:
        return Configure(nullptr, callbacks);
    case Mode::ChangePassword:
        // The password is the account's own: there is nothing of the saver's to change.
        MessageBoxA(nullptr, kChangePasswordText, kSaverTitle, MB_OK | MB_ICONINFORMATION);
        return 0;
    case Mode::FullScreen:
        if (HWND running = FindWindowA(WINDOWS_SCREEN_SAVER_CLASS, kSaverTitle)) {
            SetForegroundWindow(running);
            return 0;
        }
        // One saver on a display: another program's counts as well.
        if (pyxle::platform::RaiseOtherProgramsWindow(WINDOWS_SCREEN_SAVER_CLASS, kSaverTitle))
            return 0;
        if (!RegisterSaverClass(callbacks.saverProc)) return kFailed;
        return RunSaver(CreateFullScreenSaver());
    case Mode::Preview: {
        // A display without foreign windows has only this program's own to show one in.
        if (!pyxle::platform::DisplayLendsWindows() &&
            (command.root || !IsWindow(reinterpret_cast<HWND>(command.window))))
            return RefuseNoForeignWindows(pyxle::platform::DisplayKindName());
        if (!RegisterSaverClass(callbacks.saverProc)) return kFailed;
        if (command.root) return RunRootPreview();
        HWND saver = CreatePreviewSaver(command.window);
        return saver ? MessageLoop(saver) : RefusePreviewWindow(command.window);
    }
    case Mode::Help:
        return ShowUsage();
    case Mode::Invalid:
        return RefuseCommandLine(command.problem);
    }
    return kFailed;
}
