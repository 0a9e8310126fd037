// A full-screen 1920x1080 window for the stage benches, on the headless backend (presenting is
// a copy into the window's pixels) or on the SDL backend's offscreen driver (the presented
// rectangles are also converted through the palette into the window's surface, as on a real
// display). The platform is reset and runs on the manual clock.
#pragma once

#include "platform/backend/backend.h"
#include "platform/display.h"
#include "platform/testing.h"
#include "platform/user.h"

#include <cstdlib>

namespace bench {

constexpr int32_t kStageWidth = 1920, kStageHeight = 1080;

class BenchWindow {
public:
    explicit BenchWindow(bool display) : display_(display) {
        if (display_) {
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
            if (!pyxle::platform::UseDisplayBackend()) std::abort();
        }
        TestResetPlatform();
        TestUseManualClock(1000);
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "BenchStage";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "BenchStage", "", WS_POPUP | WS_VISIBLE, 0, 0, kStageWidth,
                                 kStageHeight, nullptr, nullptr, nullptr, nullptr);
    }
    ~BenchWindow() {
        DestroyWindow(window);
        TestResetPlatform();
        if (display_) {
            pyxle::platform::CurrentBackend().Shutdown();
            pyxle::platform::SelectBackend(pyxle::platform::kHeadlessBackend);
        }
    }
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    HWND window = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    bool display_;
};

} // namespace bench
