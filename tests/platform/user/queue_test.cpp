// The message queue: order, filters, input from the display, translation, dispatch, waiting.
#include "platform/headless/headless.h"
#include "tests/platform/user/UserTest.h"

namespace {

using QueueTest = UserTest;
using InputTest = UserTest;
using ReentrancyTest = UserTest;
using MessageBoxTest = UserTest;

// Reduces messages to their codes, so that one comparison checks both their order and their
// number.
std::vector<UINT> Codes(const std::vector<MSG>& msgs) {
    std::vector<UINT> codes;
    for (const MSG& m : msgs) codes.push_back(m.message);
    return codes;
}

TEST_F(QueueTest, PostedMessagesComeFirstThenQuitThenTimers) {
    HWND hwnd = Make(WS_POPUP, 0, 0, 10, 10);
    // Already due when the queue is read, and still expected last.
    SetTimer(hwnd, 1, 50, nullptr);
    TestAdvanceClock(50);
    // Posted before the three messages, yet expected behind them: WM_QUIT waits until the posted
    // messages have been taken.
    PostQuitMessage(3);
    ASSERT_TRUE(PostMessageA(hwnd, WM_USER, 1, 0));
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 1, 2, 0)); // to the thread
    ASSERT_TRUE(PostMessageA(hwnd, WM_USER + 2, 3, 0));
    std::vector<MSG> got = Drain();
    ASSERT_EQ(Codes(got),
              (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 2, WM_QUIT, WM_TIMER}));
    EXPECT_EQ(got[1].hwnd, nullptr);
    EXPECT_EQ(got[3].wParam, 3u);
    EXPECT_EQ(got[3].hwnd, nullptr);
    EXPECT_EQ(got[4].hwnd, hwnd);
    EXPECT_EQ(got[4].wParam, 1u);
    // The clock starts at 1000 and was moved on by 50 before the message was posted.
    EXPECT_EQ(got[0].time, 1050u);
}

TEST_F(QueueTest, WindowFilterTakesTheWindowAndItsChildren) {
    HWND top = Make(WS_POPUP, 0, 0, 100, 100);
    HWND child = Make(WS_CHILD, 0, 0, 10, 10, top);
    HWND grand = Make(WS_CHILD, 0, 0, 5, 5, child);
    HWND other = Make(WS_POPUP, 0, 0, 10, 10);
    PostMessageA(other, WM_USER, 0, 0);
    PostMessageA(grand, WM_USER, 1, 0);
    PostMessageA(nullptr, WM_USER, 2, 0);
    PostMessageA(top, WM_USER, 3, 0);
    PostMessageA(child, WM_USER + 9, 4, 0);

    // Takes the grandchild's, the parent's and the child's messages in the order they were posted.
    // The ones for the other window and for the thread itself stay behind.
    std::vector<MSG> mine = Drain(top);
    ASSERT_EQ(mine.size(), 3u);
    EXPECT_EQ(mine[0].hwnd, grand);
    EXPECT_EQ(mine[1].hwnd, top);
    EXPECT_EQ(mine[2].hwnd, child);

    MSG msg;
    // The look with `top` has already taken the child's and the grandchild's messages, so nothing
    // matches.
    EXPECT_FALSE(PeekMessageA(&msg, child, 0, 0, PM_REMOVE));
    // A range takes only its codes, leaving the rest waiting in order.
    PostMessageA(other, WM_USER + 9, 5, 0);
    // Message 5 was posted last but is the only one in the range; 0 and 2, both WM_USER, are
    // passed over and come out below in their old order.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 5, WM_USER + 10, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 5u);
    std::vector<MSG> rest = Drain();
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].wParam, 0u);
    EXPECT_EQ(rest[1].wParam, 2u);
}

TEST_F(QueueTest, NoRemoveLeavesTheMessageWaiting) {
    HWND hwnd = Make(WS_POPUP, 0, 0, 10, 10);
    PostMessageA(hwnd, WM_USER, 7, 0);
    MSG msg;
    // Looked at twice, to show that the first look did not use the message up.
    for (int i = 0; i < 2; i++) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(msg.wParam, 7u);
    }
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

    PostQuitMessage(0);
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT)); // whatever the window filter
    // Taking WM_QUIT clears it: the next look finds nothing, so one PostQuitMessage ends one loop.
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, SendCallsTheProcedureAndDispatchDelivers) {
    HWND hwnd = Make(WS_POPUP, 0, 0, 10, 10);
    handler = [](HWND, UINT m, WPARAM w, LPARAM l, bool* handled) -> LRESULT {
        *handled = m == WM_USER;
        return LRESULT(w + l);
    };
    // The procedure's result comes back through both ways: 40 + 2 from the send, 5 + 6 from the
    // dispatch below.
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 40, 2), 42);
    PostMessageA(hwnd, WM_USER, 5, 6);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // Cleared after the message has been taken, so the single entry checked below must come from
    // DispatchMessageA.
    log.clear();
    EXPECT_EQ(DispatchMessageA(&msg), 11);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].hwnd, hwnd);
}

TEST_F(QueueTest, GetMessageAnswersMinusOneWhenNothingCanArrive) {
    HWND hwnd = Make(WS_POPUP, 0, 0, 10, 10);
    MSG msg;
    // With an empty queue and no timer a real wait would never end, so the test platform answers
    // -1 and the test does not hang.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), -1);

    PostMessageA(hwnd, WM_USER, 0, 0);
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, UINT(WM_USER));

    SetTimer(hwnd, 1, 100, nullptr);
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), -1); // the clock stands still
    // Now time moves by 7 ms for each look, so the timer's 100 ms are over after 15 steps (105 ms)
    // and the wait can end.
    TestSetClockStepPerPeek(7);
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, UINT(WM_TIMER));
    KillTimer(hwnd, 1);
    // The clock still moves, but with the timer gone there is nothing for it to bring.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), -1); // no timer left to come

    PostQuitMessage(4);
    // GetMessageA gives 0 for WM_QUIT, which ends the usual loop; the exit code is in wParam.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.wParam, 4u);
}

TEST_F(QueueTest, IdleWaitIsAMillisecondAndNeverPastADueTimer) {
    HWND hwnd = Make(WS_POPUP, 0, 0, 10, 10);
    HWND other = Make(WS_POPUP, 0, 0, 10, 10);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(TestLastIdleWait(), 1u);

    // The timer is 20 ms off, so the usual one millisecond still applies. After 19 more there is
    // just 1 left, and the wait fits exactly.
    SetTimer(hwnd, 1, 20, nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(TestLastIdleWait(), 1u);
    TestAdvanceClock(19);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(TestLastIdleWait(), 1u);
    TestAdvanceClock(1);
    // Due, but for a window this look does not take: no waiting at all.
    EXPECT_FALSE(PeekMessageA(&msg, other, 0, 0, PM_REMOVE));
    EXPECT_EQ(TestLastIdleWait(), 0u);
    // The look for `other` left the timer message alone, so it is still there for its own window.
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_TIMER));
}

TEST_F(QueueTest, IdleWaitLastsUntilTheDeadlineAndNeverPastADueTimer) {
    // The clock stands at `now`; the caller's deadline and a timer due in `timer` ms (0: none).
    struct Case {
        const char* name;
        // `now` and `deadline` are points on the tick clock, `timer` and `wait` are lengths. The
        // distance is taken modulo 2^32: from 0xFFFFFFF0 to 0x10 it is 32. A deadline of 995 at
        // 1000 must count as passed, not as nearly 2^32 ms ahead.
        uint32_t now, deadline, timer, wait;
    } cases[] = {
        {"until the deadline", 1000, 1040, 0, 40},
        {"a timer comes first", 1000, 1040, 25, 25},
        {"the deadline comes first", 1000, 1010, 25, 10},
        {"far ahead: at most 100 ms", 1000, 5000, 0, 100},
        {"the deadline has come", 1000, 1000, 0, 0},
        {"the deadline has passed", 1000, 995, 0, 0},
        {"across the wrap", 0xFFFFFFF0u, 0x10u, 0, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestResetPlatform();
        // Restarted for each case, so that no timer or deadline of an earlier one shortens the
        // wait.
        TestUseManualClock(c.now);
        HWND hwnd = Make(WS_POPUP, 0, 0, 10, 10);
        if (c.timer) SetTimer(hwnd, 1, c.timer, nullptr);
        // The deadline belongs to this window, so the look below must filter on the same one.
        SetIdleWaitDeadline(hwnd, c.deadline);
        MSG msg;
        // The look has to come back empty, since a message that is found leaves nothing to wait
        // for.
        EXPECT_FALSE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE));
        EXPECT_EQ(TestLastIdleWait(), c.wait);
    }
}

TEST_F(QueueTest, ADeadlineThatHasComeGivesWayToTheShortWait) {
    HWND hwnd = Make(WS_POPUP, 0, 0, 10, 10);
    MSG msg;
    // The clock stands at 1000, so 30 ms are left. The wait is only recorded here: time moves when
    // the test moves it.
    SetIdleWaitDeadline(hwnd, 1030);
    EXPECT_FALSE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(TestLastIdleWait(), 30u);
    TestAdvanceClock(30);
    EXPECT_FALSE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE)); // the caller now looks at the time
    // A deadline that has come gives one look without waiting and is then used up, as the next
    // look shows.
    EXPECT_EQ(TestLastIdleWait(), 0u);
    EXPECT_FALSE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE)); // a loop that states none
    EXPECT_EQ(TestLastIdleWait(), 1u);
    // A later deadline replaces an earlier one.
    SetIdleWaitDeadline(hwnd, 1100);
    // The clock is at 1030 by now, so the 20 ms expected below run to 1050 and not to 1100.
    SetIdleWaitDeadline(hwnd, 1050);
    EXPECT_FALSE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(TestLastIdleWait(), 20u);
    // It is for the looks of the loop that set it: looks for another window or for the whole
    // thread (as a loop that only takes WM_QUIT makes) keep the short wait.
    HWND other = Make(WS_POPUP, 0, 0, 10, 10);
    EXPECT_FALSE(PeekMessageA(&msg, other, 0, 0, PM_REMOVE));
    EXPECT_EQ(TestLastIdleWait(), 1u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(TestLastIdleWait(), 1u);
    // The looks in between neither used up nor changed the deadline of `hwnd`.
    EXPECT_FALSE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(TestLastIdleWait(), 20u);
}

TEST_F(QueueTest, InputEndsAnIdleWaitAtOnce) {
    // The manual clock runs through every wait that nothing ends.
    TestSetClockPassesIdleWaits(true);
    HWND hwnd = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    MSG msg;
    // The clock runs through the whole wait of the next look, from 1000 to 1050.
    SetIdleWaitDeadline(hwnd, 1050);
    EXPECT_FALSE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetTickCount(), 1050u);

    SetIdleWaitDeadline(hwnd, 1100);
    // Both key messages and the mouse move are taken while a deadline 50 ms ahead is set. If input
    // did not end the wait, the clock would be at 1100 before the last look.
    TestInjectKey(hwnd, 'K');
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_KEYDOWN));
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_KEYUP));
    TestInjectMouseMove(hwnd, 40, 30);
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_MOUSEMOVE));
    EXPECT_EQ(GetTickCount(), 1050u); // not waited for
    // Nothing is left to take, so this look waits out the deadline.
    EXPECT_FALSE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetTickCount(), 1100u);
}

TEST_F(QueueTest, EveryPeekMovesAManualClockByItsStep) {
    TestSetClockStepPerPeek(5);
    MSG msg;
    // The step counts for a look that finds nothing too: 1000 + 3 * 5 = 1015.
    for (int i = 0; i < 3; i++) PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(GetTickCount(), 1015u);
}

TEST_F(InputTest, InjectedKeyBecomesKeyDownAndUpAndKeyState) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    MSG msg;
    TestInjectKey(top, VK_ESCAPE);
    // Looking without removing must not change the key state. GetKeyState follows the messages the
    // program has taken, and its 0x8000 bit is set while the key is down.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(GetKeyState(VK_ESCAPE) & 0x8000, 0); // not taken yet
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, top);
    EXPECT_EQ(msg.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(msg.wParam, WPARAM(VK_ESCAPE));
    EXPECT_NE(GetKeyState(VK_ESCAPE) & 0x8000, 0);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_KEYUP));
    EXPECT_EQ(GetKeyState(VK_ESCAPE) & 0x8000, 0);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

    // Keys reach the focus window within the window.
    HWND edit = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top);
    SetFocus(edit);
    // Injected into the top window, but delivered to its child, which has the focus.
    TestInjectKey(top, 'A');
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].hwnd, edit);
}

TEST_F(InputTest, ClicksGoToTheWindowUnderThemInItsClientCoordinates) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top);
    // Disabled, so the mouse passes it by: the click at (120, 130) lies on it but goes to `top`,
    // with its coordinates unchanged.
    HWND off = Make(WS_CHILD | WS_VISIBLE | WS_DISABLED, 100, 100, 50, 50, top);
    // `x` and `y` count from the window the click is injected into, `cx` and `cy` from the one
    // that receives it. In the first case (20, 30) in `top` is (10, 20) in the child, which lies
    // at (10, 10).
    struct Case {
        HWND into;
        int32_t x, y;
        int button;
        HWND target;
        int32_t cx, cy;
        UINT down, up;
        WPARAM flag;
    };
    const Case cases[] = {
        {top, 20, 30, 0, child, 10, 20, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
        {top, 5, 5, 1, top, 5, 5, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON},
        {child, 1, 2, 2, child, 1, 2, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON},
        {top, 120, 130, 0, top, 120, 130, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
    };
    // Without this window the last case would pass and show nothing about disabled ones.
    ASSERT_NE(off, nullptr);
    for (const Case& c : cases) {
        TestInjectClick(c.into, c.x, c.y, c.button);
        std::vector<MSG> got = Drain();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].message, c.down);
        EXPECT_EQ(got[1].message, c.up);
        for (const MSG& m : got) {
            EXPECT_EQ(m.hwnd, c.target);
            EXPECT_EQ(GET_X_LPARAM(m.lParam), c.cx);
            EXPECT_EQ(GET_Y_LPARAM(m.lParam), c.cy);
        }
        EXPECT_EQ(got[0].wParam, c.flag);
        // On release no button is held any more, so the flag that came with the press is gone.
        EXPECT_EQ(got[1].wParam, 0u);
    }

    TestInjectMouseMove(child, 3, 4);
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, UINT(WM_MOUSEMOVE));
    EXPECT_EQ(got[0].hwnd, child);
    EXPECT_EQ(got[0].lParam, MAKELPARAM(3, 4));
    POINT p;
    ASSERT_TRUE(GetCursorPos(&p));
    // In screen coordinates: 100 for `top`, 10 for the child and 3 within it; 100 + 10 + 4 for y.
    EXPECT_EQ(p.x, 113);
    EXPECT_EQ(p.y, 114);
}

TEST_F(InputTest, TranslateMakesTheCharacterBeforeTheKeyUp) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // Shift is not down, so VK 'A' gives a small letter. Keys such as F1 and Shift itself give no
    // character, only the two key messages.
    struct Case {
        UINT key;
        UINT ch; // 0: none
    };
    const Case cases[] = {{'A', 'a'},          {'7', '7'}, {VK_SPACE, ' '}, {VK_RETURN, '\r'},
                          {VK_OEM_MINUS, '-'}, {VK_F1, 0}, {VK_SHIFT, 0},   {VK_NUMPAD3, '3'}};
    for (const Case& c : cases) {
        TestInjectKey(top, c.key);
        std::vector<UINT> codes;
        std::vector<WPARAM> params;
        MSG msg;
        // The key up is already waiting when the key down is translated, so the character has to
        // be put ahead of it to come out in between.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            codes.push_back(msg.message);
            params.push_back(msg.wParam);
            // TranslateMessage answers TRUE for a key message even if it makes no character, as
            // with F1. WM_CHAR is not a key message, hence the exception.
            EXPECT_TRUE(TranslateMessage(&msg) || msg.message == WM_CHAR);
        }
        if (c.ch) {
            ASSERT_EQ(codes, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP})) << c.key;
            EXPECT_EQ(params[1], WPARAM(c.ch));
        } else {
            EXPECT_EQ(codes, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP})) << c.key;
        }
    }
    // With the Windows key held, a letter calls on the shell and types nothing.
    for (UINT logo : {UINT(VK_LWIN), UINT(VK_RWIN)}) {
        // The Windows key goes down first and comes up last, so it is held while both messages of
        // the D are translated.
        TestInjectKeyDown(top, logo);
        TestInjectKey(top, 'D');
        TestInjectKeyUp(top, logo);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            EXPECT_NE(msg.message, UINT(WM_CHAR)) << logo;
        }
    }
}

TEST_F(InputTest, TheDisplayClosingAWindowPostsWmClose) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    Make(WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, top);
    ASSERT_EQ(pyxle::platform::headless::S().surfaces.size(), 1u); // children draw in it
    // Put straight into the headless display's list of events. It names the window by its surface,
    // which the queue has to trace back to `top`.
    pyxle::platform::BackendEvent e;
    e.kind = pyxle::platform::BackendEvent::CloseWindow;
    e.surface = pyxle::platform::headless::S().surfaces.begin()->first;
    pyxle::platform::headless::S().events.push_back(e);
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, top);
    EXPECT_EQ(got[0].message, UINT(WM_CLOSE));
    // The message alone closes nothing; the window goes when WM_CLOSE is dispatched and handled.
    DispatchMessageA(&got[0]);
    EXPECT_FALSE(IsWindow(top));
}

TEST_F(InputTest, InjectedQuitEndsTheLoop) {
    // Reaches the loop as WM_QUIT does: GetMessageA returns 0.
    TestInjectQuit();
    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
}

TEST_F(ReentrancyTest, AWindowMayDestroyItselfWhileHandlingInput) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top);
    // Destroys the window from inside its own procedure and then posts to the thread, which gives
    // the queue one message that must outlive the window's.
    handler = [](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m == WM_KEYDOWN) {
            *handled = true;
            DestroyWindow(h);
            PostMessageA(nullptr, WM_USER, 0, 0);
        }
        return 0;
    };
    // Leaves a key down and a key up in the queue. Only the first is taken before the window is
    // destroyed, so the second is still waiting then.
    TestInjectKey(top, VK_ESCAPE);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, top, 0, 0, PM_REMOVE));
    DispatchMessageA(&msg);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    // Its key up went with it; the thread's message stays.
    std::vector<MSG> rest = Drain();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].hwnd, nullptr);
    // The copy in `msg` still names the destroyed window. Dispatching it again must find no
    // procedure to call and give 0.
    EXPECT_EQ(DispatchMessageA(&msg), 0); // a message for a window that is gone
}

TEST_F(ReentrancyTest, WindowsMadeAndDestroyedFromInsideProcedures) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND made = nullptr;
    handler = [&](HWND h, UINT m, WPARAM, LPARAM, bool*) -> LRESULT {
        // The child is made while its parent handles a message; the check on `made` keeps it to
        // one.
        if (m == WM_USER && !made) made = Make(WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, h);
        // A child told of its parent's end by a message destroys the parent from inside.
        if (m == WM_USER + 1) DestroyWindow(GetParent(h));
        if (m == WM_DESTROY && h == made) DestroyWindow(top); // already on its way: no-op
        return 0;
    };
    SendMessageA(top, WM_USER, 0, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(IsChild(top, made));
    // The child's procedure destroys `top`, which destroys the child, whose WM_DESTROY asks for
    // `top` to be destroyed again. All of this runs inside the one send, and both handles must be
    // invalid when it returns.
    SendMessageA(made, WM_USER + 1, 0, 0);
    EXPECT_FALSE(IsWindow(made));
    EXPECT_FALSE(IsWindow(top));
}

TEST_F(MessageBoxTest, BoxesAreRecordedWithTheirOwnerAndAnswered) {
    HWND owner = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    // No user is there to press a button: the box is recorded and answered at once, with IDOK
    // unless a test sets another answer.
    EXPECT_EQ(MessageBoxA(owner, "Bad file", "mFile", MB_ICONHAND), IDOK);
    TestSetMessageBoxAnswer(IDNO);
    // Null text and caption are allowed and recorded as empty strings, as the checks on the second
    // box show.
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_YESNO | MB_ICONQUESTION), IDNO);
    const auto& boxes = TestMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].text, "Bad file");
    EXPECT_EQ(boxes[0].caption, "mFile");
    EXPECT_EQ(boxes[0].type, uint32_t(MB_ICONHAND));
    EXPECT_EQ(boxes[1].owner, nullptr);
    EXPECT_EQ(boxes[1].text, "");
    EXPECT_EQ(boxes[1].caption, "");
    EXPECT_EQ(boxes[1].type, uint32_t(MB_YESNO | MB_ICONQUESTION));
    TestClearMessageBoxes();
    EXPECT_TRUE(TestMessageBoxes().empty());
    // IDNO is still set as the answer at this point, so the next box shows that the reset puts it
    // back.
    TestResetPlatform();
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_OK), IDOK); // the answer is back to IDOK
}

} // namespace
