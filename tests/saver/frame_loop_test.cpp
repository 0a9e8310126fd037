// The frame loop's order: when it asks its stop callbacks, what it dispatches, and that an
// empty look at the queue waits for the rest of the frame's period.
#include "platform/kernel.h"
#include "platform/user.h"
#include "saver/FrameLoop.h"
#include "tests/support/PlatformTest.h"

#include <string>

namespace {

class FrameLoopTest : public PlatformTest {
protected:
    static inline std::string trace;

    static void Note(const std::string& step) {
        if (!trace.empty()) trace += ' ';
        trace += step;
    }

    static LRESULT CALLBACK TracingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message > WM_USER) Note("D" + std::to_string(message - WM_USER));
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    void SetUp() override {
        PlatformTest::SetUp();
        trace.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = TracingProc;
        wc.lpszClassName = "FrameLoopTracer";
        ASSERT_NE(RegisterClassA(&wc), 0);
        window = CreateWindowExA(0, "FrameLoopTracer", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }

    HWND window = nullptr;
};

TEST_F(FrameLoopTest, AsksItsStopsBeforeEveryFrameAndLookAndAfterEveryMessage) {
    // S: stopped asked, C: closing asked, F<ms>: a frame begun, M<n>: message n seen by the
    // loop's callback, D<n>: message n dispatched. The clock moves only through idle waits: the
    // first frame's two messages are taken at once, then one empty look waits out its period.
    struct Case {
        int stopAt, closeAt, refuse; // the call of each callback that ends the loop; 0: none
        const char* trace;
    } cases[] = {
        {1, 0, 0, "S"},
        {0, 1, 0, "S F0 C"},
        {2, 0, 0, "S F0 C M1 D1 S"},
        {0, 2, 0, "S F0 C M1 D1 S C"},
        {0, 0, 1, "S F0 C M1"},
        {0, 0, 2, "S F0 C M1 D1 S C M2"},
        {5, 0, 0, "S F0 C M1 D1 S C M2 D2 S C S F5 C S"},
        {0, 5, 0, "S F0 C M1 D1 S C M2 D2 S C S F5 C S F10 C"},
    };
    TestSetClockPassesIdleWaits(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "stop " << c.stopAt << ", close " << c.closeAt << ", refuse " << c.refuse);
        trace.clear();
        TestSetClock(1000);
        PostMessageA(window, WM_USER + 1, 0, 0);
        PostMessageA(window, WM_USER + 2, 0, 0);
        int stops = 0, closes = 0;
        FrameLoop loop;
        loop.window = window;
        loop.periodMs = 5;
        loop.frame = [](DWORD start) { Note("F" + std::to_string(start - 1000)); };
        loop.message = [&c](const MSG& msg) {
            int n = int(msg.message - WM_USER);
            Note("M" + std::to_string(n));
            return n != c.refuse;
        };
        loop.stopped = [&] {
            Note("S");
            return ++stops == c.stopAt;
        };
        loop.closing = [&] {
            Note("C");
            return ++closes == c.closeAt;
        };
        RunFrames(loop);
        EXPECT_EQ(trace, c.trace);
        MSG left;
        while (PeekMessageA(&left, window, 0, 0, PM_REMOVE)) {
        }
    }
}

TEST_F(FrameLoopTest, WhatItsDispatcherTakesIsNotDispatchedAgain) {
    // X<n>: message n offered to the loop's dispatcher, which takes the even ones.
    PostMessageA(window, WM_USER + 1, 0, 0);
    PostMessageA(window, WM_USER + 2, 0, 0);
    PostMessageA(window, WM_USER + 3, 0, 0);
    int seen = 0;
    FrameLoop loop;
    loop.window = window;
    loop.periodMs = 5;
    loop.message = [&seen](const MSG&) { return ++seen <= 3; };
    loop.dispatch = [](MSG& msg) {
        int n = int(msg.message - WM_USER);
        Note("X" + std::to_string(n));
        return n % 2 == 0;
    };
    PostMessageA(window, WM_USER + 4, 0, 0);
    RunFrames(loop);
    EXPECT_EQ(trace, "X1 D1 X2 X3 D3");
}

} // namespace
