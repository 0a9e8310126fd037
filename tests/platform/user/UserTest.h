// Fixture for window manager tests: a window class whose procedure records every message and
// lets a test handle some of them itself.
#pragma once

#include "platform/kernel.h"
#include "platform/user.h"
#include "tests/support/PlatformTest.h"

#include <functional>
#include <vector>

struct Received {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class UserTest : public PlatformTest {
protected:
    // Answers a message instead of DefWindowProcA when it sets `handled`.
    using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool* handled)>;

    static inline std::vector<Received> log;
    static inline Handler handler;

    static LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        log.push_back(Received{hwnd, message, wParam, lParam});
        if (handler) {
            bool handled = false;
            LRESULT result = handler(hwnd, message, wParam, lParam, &handled);
            if (handled) return result;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    void SetUp() override {
        PlatformTest::SetUp();
        log.clear();
        handler = nullptr;
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.cbWndExtra = 16;
        wc.lpszClassName = "Recorder";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }

    void TearDown() override {
        handler = nullptr;
        PlatformTest::TearDown();
        log.clear();
    }

    static HWND Make(DWORD style, int x, int y, int width, int height, HWND parent = nullptr,
                     UINT_PTR id = 0) {
        return CreateWindowExA(0, "Recorder", "", style, x, y, width, height, parent,
                               reinterpret_cast<HMENU>(id), nullptr, nullptr);
    }

    // The messages of one kind (or of several) received so far, in order.
    static std::vector<Received> Of(std::initializer_list<UINT> messages) {
        std::vector<Received> out;
        for (const Received& r : log)
            for (UINT m : messages)
                if (r.message == m) out.push_back(r);
        return out;
    }

    // Takes every message waiting (PM_REMOVE), for all windows.
    static std::vector<MSG> Drain(HWND filter = nullptr) {
        std::vector<MSG> out;
        MSG msg;
        while (PeekMessageA(&msg, filter, 0, 0, PM_REMOVE)) out.push_back(msg);
        return out;
    }
};
