// Timers under the manual clock: due after their period, one message per period, no backlog.
#include "tests/platform/user/UserTest.h"

namespace {

using TimerTest = UserTest;

// The WM_TIMER messages one look at the queue after another takes, until there are none.
std::vector<MSG> Timers(HWND filter = nullptr) {
    std::vector<MSG> out;
    MSG msg;
    while (PeekMessageA(&msg, filter, WM_TIMER, WM_TIMER, PM_REMOVE)) out.push_back(msg);
    return out;
}

TEST_F(TimerTest, DueAfterItsPeriodAndOncePerPeriodWithoutBacklog) {
    HWND hwnd = Make(WS_POPUP, 0, 0, 10, 10);
    ASSERT_EQ(SetTimer(hwnd, 7, 60, nullptr), 7u);
    TestAdvanceClock(59);
    EXPECT_TRUE(Timers().empty());
    TestAdvanceClock(1);
    std::vector<MSG> got = Timers();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, hwnd);
    EXPECT_EQ(got[0].wParam, 7u);
    EXPECT_EQ(got[0].lParam, 0);

    // Ten periods late still make one message; the next period runs from then.
    TestAdvanceClock(600);
    EXPECT_EQ(Timers().size(), 1u);
    TestAdvanceClock(59);
    EXPECT_TRUE(Timers().empty());
    TestAdvanceClock(1);
    EXPECT_EQ(Timers().size(), 1u);
}

TEST_F(TimerTest, LookingWithoutRemovingDoesNotUseThePeriodUp) {
    HWND hwnd = Make(WS_POPUP, 0, 0, 10, 10);
    SetTimer(hwnd, 1, 100, nullptr);
    TestAdvanceClock(100);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, UINT(WM_TIMER));
    EXPECT_EQ(Timers().size(), 1u);
}

TEST_F(TimerTest, PeriodsAreMeasuredAcrossTheClockWrap) {
    HWND hwnd = Make(WS_POPUP, 0, 0, 10, 10);
    TestSetClock(0xFFFFFFF0u);
    SetTimer(hwnd, 1, 60, nullptr);
    TestAdvanceClock(59); // the clock now reads 43
    EXPECT_TRUE(Timers().empty());
    TestAdvanceClock(1);
    EXPECT_EQ(Timers().size(), 1u);
}

TEST_F(TimerTest, KillSetAgainAndTheShortestPeriod) {
    HWND hwnd = Make(WS_POPUP, 0, 0, 10, 10);
    SetTimer(hwnd, 1, 100, nullptr);
    TestAdvanceClock(90);
    SetTimer(hwnd, 1, 100, nullptr); // restarts the period
    TestAdvanceClock(90);
    EXPECT_TRUE(Timers().empty());
    TestAdvanceClock(10);
    EXPECT_EQ(Timers().size(), 1u);

    ASSERT_TRUE(KillTimer(hwnd, 1));
    TestAdvanceClock(1000);
    EXPECT_TRUE(Timers().empty());
    EXPECT_FALSE(KillTimer(hwnd, 1));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMER_NOT_FOUND));

    SetTimer(hwnd, 2, 0, nullptr); // below the minimum: the minimum
    TestAdvanceClock(USER_TIMER_MINIMUM - 1);
    EXPECT_TRUE(Timers().empty());
    TestAdvanceClock(1);
    EXPECT_EQ(Timers().size(), 1u);
}

TEST_F(TimerTest, EachDueTimerMakesItsOwnMessageAndFiltersApply) {
    HWND a = Make(WS_POPUP, 0, 0, 10, 10);
    HWND b = Make(WS_POPUP, 0, 0, 10, 10);
    HWND child = Make(WS_CHILD, 0, 0, 5, 5, a);
    SetTimer(a, 1, 50, nullptr);
    SetTimer(b, 1, 50, nullptr);
    SetTimer(child, 3, 80, nullptr);
    TestAdvanceClock(100);
    EXPECT_TRUE(Timers(reinterpret_cast<HWND>(intptr_t(-1))).empty()); // thread messages only
    std::vector<MSG> ofA = Timers(a);
    ASSERT_EQ(ofA.size(), 2u); // its own and its child's, the longest waiting first
    EXPECT_EQ(ofA[0].hwnd, a);
    EXPECT_EQ(ofA[1].hwnd, child);
    std::vector<MSG> rest = Timers();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].hwnd, b);
}

std::vector<std::pair<HWND, UINT_PTR>> gCalls;
void CALLBACK OnTimer(HWND hwnd, UINT message, UINT_PTR id, DWORD) {
    EXPECT_EQ(message, UINT(WM_TIMER));
    gCalls.emplace_back(hwnd, id);
}

TEST_F(TimerTest, ThreadTimersGetNewIdsAndDispatchCallTheirProcedure) {
    gCalls.clear();
    UINT_PTR first = SetTimer(nullptr, 0, 30, OnTimer);
    UINT_PTR second = SetTimer(nullptr, 0, 30, OnTimer);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(SetTimer(nullptr, first, 40, OnTimer), first); // names its own timer
    HWND hwnd = Make(WS_POPUP, 0, 0, 10, 10);
    TestAdvanceClock(40);
    EXPECT_TRUE(Timers(hwnd).empty()); // a window's look does not take thread timers
    std::vector<MSG> got = Timers();
    ASSERT_EQ(got.size(), 2u);
    for (const MSG& m : got) EXPECT_EQ(DispatchMessageA(&m), 0);
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0], std::make_pair(HWND(nullptr), second)); // waited longest
    EXPECT_EQ(gCalls[1], std::make_pair(HWND(nullptr), first));
    EXPECT_TRUE(Of({WM_TIMER}).empty()); // no window was told

    // A killed timer's message that was already taken calls nothing.
    KillTimer(nullptr, first);
    gCalls.clear();
    DispatchMessageA(&got[1]);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(TimerTest, AWindowMayDestroyItselfInItsTimer) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    SetTimer(top, 1, 60, nullptr);
    SetTimer(top, 2, 60, nullptr);
    handler = [](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m == WM_TIMER) {
            *handled = true;
            KillTimer(h, 1);
            DestroyWindow(h);
        }
        return 0;
    };
    TestAdvanceClock(60);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageA(&msg);
    EXPECT_FALSE(IsWindow(top));
    TestAdvanceClock(600);
    EXPECT_TRUE(Timers().empty()); // its timers went with it
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(TestLastIdleWait(), 1u);
}

} // namespace
