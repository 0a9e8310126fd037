// The saver window on Windows: what the library adds to the shared handling, and the preview.
// There is no password check of the library's own: where the saver is set to be secure,
// Windows locks the workstation itself when the saver ends.
#include "platform/windows/scrnsave/saver_window.h"

#include "platform/scrnsave.h"

namespace pyxle::platform::scrnsave {
namespace {

class WindowsSaverWindow : public SaverWindow {
protected:
    // Validated, or Windows would ask again at once.
    void PaintSwallowed(HWND hwnd) override { ValidateRect(hwnd, nullptr); }
    void CursorOverScreen() override { SetCursor(nullptr); }
};

WindowsSaverWindow gSaver;

LRESULT CALLBACK SaverWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return gSaver.WindowProc(hwnd, message, wParam, lParam);
}

} // namespace

bool RegisterSaverClass(WNDPROC programProc) {
    gSaver.Begin(programProc);
    WNDCLASSA wc = SaverWindowClass(SaverWindowProc);
    return RegisterClassA(&wc) != 0;
}

HWND CreateFullScreenSaver() {
    HWND saver = CreateScreenCover();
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

LRESULT CALLBACK DefScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return pyxle::platform::scrnsave::gSaver.DefaultProc(hwnd, message, wParam, lParam);
}
