// The screen saver's process entry on Windows: the mode of the command line, read as the Linux
// library reads it, then the configuration dialog or the saver window and the thread's
// message loop.
#include "platform/scrnsave.h"
#include "platform/scrnsave/command_line.h"
#include "platform/windows/scrnsave/saver_window.h"

#include <string>

namespace pyxle::platform::scrnsave {
namespace {

constexpr int kFailed = -1;

// The configuration dialog, modal over its owner (none when null). Its spin controls are of
// the common controls' classes, registered here.
int Configure(HWND owner) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    if (!RegisterDialogClasses(hMainInstance)) return kFailed;
    INT_PTR result = DialogBoxParamA(hMainInstance, MAKEINTRESOURCEA(DLG_SCRNSAVECONFIGURE), owner,
                                     ScreenSaverConfigureDialog, 0);
    return result == -1 ? kFailed : 0;
}

// The thread's messages until WM_QUIT, whose code is the exit status, or until the saver
// window has gone: a preview whose parent another process destroyed may see its WM_DESTROY
// without the WM_QUIT it posts ever coming (Wine), and nothing else would end the loop.
int MessageLoop() {
    MSG msg;
    for (;;) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) return int(msg.wParam);
        if (got == -1) return kFailed;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        if (!hMainWindow) {
            if (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return int(msg.wParam);
            return 0;
        }
    }
}

int RunFullScreen() {
    if (HWND running = FindWindowA(WINDOWS_SCREEN_SAVER_CLASS, kSaverTitle)) {
        SetForegroundWindow(running);
        return 0;
    }
    if (!RegisterSaverClass(ScreenSaverProc) || !CreateFullScreenSaver()) return kFailed;
    return MessageLoop();
}

int RunPreview(HWND parent) {
    if (!IsWindow(parent)) return kFailed;
    if (!RegisterSaverClass(ScreenSaverProc) || !CreatePreviewSaver(parent)) return kFailed;
    return MessageLoop();
}

int Run(const std::string& line) {
    Command command = ParseCommandLine(line);
    switch (command.mode) {
    case Mode::FullScreen:
        return RunFullScreen();
    case Mode::Preview:
        // A preview goes into a window the system names; there is no root window to draw on.
        if (command.root) return kFailed;
        return RunPreview(reinterpret_cast<HWND>(command.window));
    case Mode::Configure:
        return Configure(GetForegroundWindow());
    case Mode::ConfigureNoOwner:
        return Configure(nullptr);
    case Mode::ChangePassword:
        // Windows NT keeps the saver's password itself (the account's, at the workstation's
        // lock): nothing of the program's to change.
        return 0;
    case Mode::Help:
    case Mode::Invalid:
        return kFailed;
    }
    return kFailed;
}

} // namespace
} // namespace pyxle::platform::scrnsave

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    hMainInstance = instance;
    hMainWindow = nullptr;
    fChildPreview = FALSE;
    return pyxle::platform::scrnsave::Run(commandLine ? commandLine : "");
}
