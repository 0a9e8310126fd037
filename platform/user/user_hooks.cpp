// Test hooks of the window manager: its reset, a window's pixels, and the last idle wait of the
// queue.
#include "platform/testing.h"
#include "platform/testing/reset.h"
#include "platform/user/draw_target.h"
#include "platform/user/user_private.h"

void pyxle::platform::ResetUser() {
    using namespace user;
    FreeAllWindowsQuietly();
    State& s = S();
    s = State{};
    // The backend's own state (screen size, pending input, recorded boxes) starts afresh too.
    B().Shutdown();
    B().Init();
}

using namespace pyxle::platform::user;

std::vector<uint8_t> TestWindowPixels(HWND hwnd, int32_t* width, int32_t* height) {
    using namespace pyxle::platform;
    DrawTarget t;
    RECT client{};
    if (!GetWindowDrawTarget(hwnd, &t) || !GetClientRect(hwnd, &client)) {
        if (width) *width = 0;
        if (height) *height = 0;
        return {};
    }
    int32_t w = client.right, h = client.bottom;
    if (width) *width = w;
    if (height) *height = h;
    std::vector<uint8_t> out(size_t(w) * size_t(h), 0);
    for (int32_t y = t.clip.top; y < t.clip.bottom; y++)
        for (int32_t x = t.clip.left; x < t.clip.right; x++)
            out[size_t(y - t.originY) * size_t(w) + size_t(x - t.originX)] =
                t.pixels[size_t(y) * size_t(t.pitch) + size_t(x)];
    return out;
}

uint32_t TestLastIdleWait() {
    return S().lastIdleWait;
}
