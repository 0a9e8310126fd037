// Window classes, creation and destruction, geometry, longs and text, activation and focus.
#include "platform/user/draw_target.h"
#include "tests/platform/user/UserTest.h"

#include <cstring>
#include <set>

namespace {

using ClassTest = UserTest;
using CreateTest = UserTest;
using GeometryTest = UserTest;
using WindowDataTest = UserTest;
using ActivationTest = UserTest;

// Drives the window calls from outside and checks three things: what they return, the last error
// they leave, and the messages the windows receive. The five suites share one fixture, whose class
// "Recorder" is registered before a test begins. Its procedure writes messages to log, from which
// Of picks given kinds in order, and a test may set handler to answer a message itself by setting
// *handled. Tests that count messages clear log just before the step they look at, since creating
// windows already fills it.
TEST_F(ClassTest, NamesAreMatchedRegardlessOfCaseAndRegisteredOnce) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "RECORDER";
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));

    HWND hwnd = CreateWindowExA(0, "recorder", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    char name[32];
    EXPECT_EQ(GetClassNameA(hwnd, name, sizeof name), 8);
    // The spelling given at registration comes back, not the one used to create the window.
    EXPECT_STREQ(name, "Recorder");
    // A buffer of 4 holds 3 characters and the terminator, and the result counts only the
    // characters.
    EXPECT_EQ(GetClassNameA(hwnd, name, 4), 3);
    EXPECT_STREQ(name, "Rec");

    WNDCLASSA info{};
    ASSERT_TRUE(GetClassInfoA(nullptr, "rEcOrDeR", &info));
    EXPECT_STREQ(info.lpszClassName, "Recorder");
    // The 16 extra bytes per window are what LongsAndExtraBytes reads and writes by offset.
    EXPECT_EQ(info.cbWndExtra, 16);
}

TEST_F(ClassTest, UnregisterIsRefusedWhileWindowsOfTheClassExist) {
    HWND hwnd = Make(WS_POPUP, 0, 0, 10, 10);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(UnregisterClassA("Recorder", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
    // The window has to go first; the same unregistering that was just refused then succeeds,
    // whatever the case of the name.
    ASSERT_TRUE(DestroyWindow(hwnd));
    EXPECT_TRUE(UnregisterClassA("RECORDER", nullptr));
    EXPECT_FALSE(UnregisterClassA("Recorder", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
    EXPECT_EQ(Make(WS_POPUP, 0, 0, 10, 10), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(ClassTest, RegisterRefusesAClassWithoutName) {
    WNDCLASSA wc{};
    // The zeroed record has a null name pointer; a null record is refused in the same way.
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(RegisterClassA(nullptr), 0);
    wc.lpszClassName = "";
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(CreateTest, CreateSendsWmCreateWithTheCreationRecord) {
    int param = 0;
    CREATESTRUCTA seen{};
    handler = [&](HWND, UINT m, WPARAM, LPARAM l, bool*) -> LRESULT {
        // Copies the record while the message is being handled, as the pointer in lParam is only
        // good during the call. *handled stays untouched, so creation goes on as usual.
        if (m == WM_CREATE) seen = *reinterpret_cast<CREATESTRUCTA*>(l);
        return 0;
    };
    HWND hwnd = CreateWindowExA(WS_EX_TOPMOST, "Recorder", "Title", WS_POPUP, 5, 6, 70, 80, nullptr,
                                nullptr, nullptr, &param);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(seen.lpCreateParams, &param);
    EXPECT_EQ(seen.x, 5);
    EXPECT_EQ(seen.y, 6);
    EXPECT_EQ(seen.cx, 70);
    EXPECT_EQ(seen.cy, 80);
    EXPECT_STREQ(seen.lpszName, "Title");
    EXPECT_STREQ(seen.lpszClass, "Recorder");
    EXPECT_EQ(DWORD(seen.style), DWORD(WS_POPUP));
    EXPECT_EQ(seen.dwExStyle, DWORD(WS_EX_TOPMOST));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().message, UINT(WM_CREATE)); // the first message it gets
}

TEST_F(CreateTest, MinusOneFromWmCreateFailsAndDestroysTheWindow) {
    HWND made = nullptr;
    handler = [&](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m != WM_CREATE) return 0;
        // Kept here because the failed creation returns null, and the test needs the handle
        // afterwards.
        made = h;
        *handled = true;
        return -1;
    };
    EXPECT_EQ(Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10), nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(IsWindow(made));
    // Although creation failed, the window has seen WM_CREATE and so gets the full pair of closing
    // messages.
    auto ends = Of({WM_DESTROY, WM_NCDESTROY});
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].message, UINT(WM_DESTROY));
    EXPECT_EQ(ends[1].message, UINT(WM_NCDESTROY));
    // The style asked for a visible window, yet a refused one must not be left active.
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_TRUE(UnregisterClassA("Recorder", nullptr)); // no window of it is left
}

TEST_F(CreateTest, ChildStyleNeedsAParent) {
    EXPECT_EQ(Make(WS_CHILD, 0, 0, 10, 10), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TLW_WITH_WSCHILD));
    // A value that names no window gives a different error from having no parent at all.
    EXPECT_EQ(Make(WS_CHILD, 0, 0, 10, 10, reinterpret_cast<HWND>(0x1234)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(CreateTest, DestroyReachesChildrenDeepestFirst) {
    HWND top = Make(WS_POPUP, 0, 0, 100, 100);
    HWND a = Make(WS_CHILD, 0, 0, 10, 10, top);
    HWND a1 = Make(WS_CHILD, 0, 0, 5, 5, a);
    HWND b = Make(WS_CHILD, 20, 0, 10, 10, top);
    ASSERT_TRUE(top && a && a1 && b);
    // GetParent gives the direct parent, while IsChild looks through all levels: a1 is two below
    // top.
    EXPECT_EQ(GetParent(a1), a);
    EXPECT_TRUE(IsChild(top, a1));
    EXPECT_FALSE(IsChild(a, b));
    log.clear();
    ASSERT_TRUE(DestroyWindow(top));

    // Each window gets both of its messages before the next one gets its first. Children come
    // before their parent, and the siblings a and b in the order they were made.
    std::vector<std::pair<HWND, UINT>> expected = {
        {a1, WM_DESTROY}, {a1, WM_NCDESTROY}, {a, WM_DESTROY},   {a, WM_NCDESTROY},
        {b, WM_DESTROY},  {b, WM_NCDESTROY},  {top, WM_DESTROY}, {top, WM_NCDESTROY}};
    std::vector<std::pair<HWND, UINT>> got;
    for (const Received& r : Of({WM_DESTROY, WM_NCDESTROY})) got.emplace_back(r.hwnd, r.message);
    EXPECT_EQ(got, expected);
    for (HWND h : {top, a, a1, b}) EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(DestroyWindow(top));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(CreateTest, DestroyingAWindowDestroysTheWindowsItOwns) {
    HWND owner = Make(WS_POPUP, 0, 0, 100, 100);
    // Without WS_CHILD the last argument makes top an owner, not a parent. GetParent still reports
    // it, but IsChild does not count owned windows.
    HWND popup = Make(WS_POPUP, 0, 0, 10, 10, owner);
    ASSERT_TRUE(owner && popup);
    EXPECT_EQ(GetParent(popup), owner);
    EXPECT_FALSE(IsChild(owner, popup));
    ASSERT_TRUE(DestroyWindow(owner));
    EXPECT_FALSE(IsWindow(popup));
}

TEST_F(CreateTest, HandlesAreNeverUsedTwice) {
    // Lives outside the rounds, so handles made after a reset are also compared with those from
    // before it: 3 * 4 = 12 different values.
    std::set<HWND> seen;
    for (int round = 0; round < 3; round++) {
        for (int i = 0; i < 4; i++) {
            HWND hwnd = Make(WS_POPUP, 0, 0, 10, 10);
            ASSERT_NE(hwnd, nullptr);
            EXPECT_TRUE(seen.insert(hwnd).second);
            DestroyWindow(hwnd);
        }
        // The reset takes the registered classes with it, so the class has to be registered again
        // before the next round can make windows.
        TestResetPlatform();
        TestUseManualClock(1000);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "Recorder";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
}

TEST_F(CreateTest, InvalidHandlesAnswerFailureWithTheWindowError) {
    // A handle that was once valid, so the calls below meet a destroyed window and not a made-up
    // number.
    HWND dead = Make(WS_POPUP, 0, 0, 10, 10);
    DestroyWindow(dead);
    RECT r;
    POINT p{};
    char text[8];
    // Each entry turns the failure value of its call, be it FALSE, 0 or null, into true, so that
    // one loop can check them all.
    std::vector<std::function<bool()>> calls = {
        [&] { return GetClientRect(dead, &r) == FALSE; },
        [&] { return GetWindowRect(dead, &r) == FALSE; },
        [&] { return ScreenToClient(dead, &p) == FALSE; },
        [&] { return MoveWindow(dead, 0, 0, 1, 1, TRUE) == FALSE; },
        [&] { return SetWindowPos(dead, nullptr, 0, 0, 1, 1, 0) == FALSE; },
        [&] { return ShowWindow(dead, SW_SHOW) == FALSE; },
        [&] { return SetWindowTextA(dead, "x") == FALSE; },
        [&] { return GetWindowTextA(dead, text, 8) == 0; },
        [&] { return GetClassNameA(dead, text, 8) == 0; },
        [&] { return GetWindowLongPtrA(dead, GWLP_USERDATA) == 0; },
        [&] { return PostMessageA(dead, WM_USER, 0, 0) == FALSE; },
        [&] { return SendMessageA(dead, WM_USER, 0, 0) == 0; },
        [&] { return SetTimer(dead, 1, 100, nullptr) == 0; },
        [&] { return KillTimer(dead, 1) == FALSE; },
        [&] { return SetFocus(dead) == nullptr; },
        [&] { return EnableWindow(dead, FALSE) == FALSE; },
        [&] { return DestroyWindow(dead) == FALSE; },
    };
    for (size_t i = 0; i < calls.size(); i++) {
        // Cleared each time, or the error left by the call before would satisfy the check.
        SetLastError(0);
        EXPECT_TRUE(calls[i]()) << "call " << i;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE)) << "call " << i;
    }
    EXPECT_FALSE(IsWindow(dead));
}

TEST_F(CreateTest, DefWindowProcClosesByDestroying) {
    HWND hwnd = Make(WS_POPUP, 0, 0, 10, 10);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(SendMessageA(hwnd, WM_USER + 5, 1, 2), 0);
    // Sent and not posted, so the window is already gone when the call returns.
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(GeometryTest, RectanglesOfNestedWindows) {
    HWND top = Make(WS_POPUP, 100, 50, 400, 300);
    HWND child = Make(WS_CHILD, 10, 20, 50, 40, top);
    HWND grand = Make(WS_CHILD, 5, 6, 10, 10, child);
    ASSERT_TRUE(top && child && grand);
    RECT r;
    ASSERT_TRUE(GetWindowRect(child, &r));
    // Screen position is the parent's plus its own: 100 + 10 = 110 and 50 + 20 = 70; the size 50
    // by 40 then gives 160 and 110.
    EXPECT_EQ(r.left, 110);
    EXPECT_EQ(r.top, 70);
    EXPECT_EQ(r.right, 160);
    EXPECT_EQ(r.bottom, 110);
    ASSERT_TRUE(GetClientRect(child, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 40);
    ASSERT_TRUE(GetWindowRect(top, &r));
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.bottom, 350);

    // The innermost window starts at (110 + 5, 70 + 6) = (115, 76), so (120, 80) lies at (5, 4) in
    // it. The way back must restore the point exactly.
    POINT p{120, 80};
    ASSERT_TRUE(ScreenToClient(grand, &p));
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 4);
    ASSERT_TRUE(ClientToScreen(grand, &p));
    EXPECT_EQ(p.x, 120);
    EXPECT_EQ(p.y, 80);
}

TEST_F(GeometryTest, MoveWindowPlacesWithinTheParentAndTellsTheWindow) {
    HWND top = Make(WS_POPUP, 100, 50, 400, 300);
    HWND child = Make(WS_CHILD, 10, 20, 50, 40, top);
    log.clear();
    // The position is relative to the parent: on screen 100 + 30 = 130 and 50 + 40 = 90, and with
    // the size 188 and 138.
    ASSERT_TRUE(MoveWindow(child, 30, 40, 58, 48, TRUE));
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 130);
    EXPECT_EQ(r.top, 90);
    EXPECT_EQ(r.right, 188);
    EXPECT_EQ(r.bottom, 138);
    auto moved = Of({WM_MOVE, WM_SIZE});
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].message, UINT(WM_MOVE));
    // The message carries the position within the parent, (30, 40), not the one on screen.
    EXPECT_EQ(moved[0].lParam, MAKELPARAM(30, 40));
    EXPECT_EQ(moved[1].message, UINT(WM_SIZE));
    EXPECT_EQ(moved[1].lParam, MAKELPARAM(58, 48));

    log.clear();
    // SWP_NOSIZE makes the 10 by 10 count for nothing: the width stays 58 and no WM_SIZE is sent,
    // only the WM_MOVE to (0, 0).
    ASSERT_TRUE(SetWindowPos(child, nullptr, 0, 0, 10, 10, SWP_NOSIZE | SWP_NOZORDER));
    GetClientRect(child, &r);
    EXPECT_EQ(r.right, 58);
    EXPECT_EQ(Of({WM_SIZE}).size(), 0u);
    EXPECT_EQ(Of({WM_MOVE}).size(), 1u);
}

TEST_F(GeometryTest, ExtremeSizesAndPositionsAreHeldInRange) {
    // Sums such as INT32_MAX + INT32_MAX would overflow a 32-bit coordinate, so values must be
    // limited before they are added. A negative size becomes 0.
    HWND top = Make(WS_POPUP, INT32_MIN, INT32_MAX, INT32_MAX, -5);
    HWND child = Make(WS_CHILD, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, top);
    ASSERT_TRUE(top && child);
    RECT r;
    ASSERT_TRUE(GetClientRect(top, &r));
    EXPECT_GT(r.right, 0);
    EXPECT_EQ(r.bottom, 0);
    ASSERT_TRUE(GetWindowRect(child, &r));
    // Fails if left plus width wrapped around; the exact limits are left open.
    EXPECT_GT(r.right, r.left);
    ASSERT_TRUE(MoveWindow(top, 0, 0, -1, INT32_MAX, TRUE));
    ASSERT_TRUE(GetClientRect(top, &r));
    EXPECT_EQ(r.right, 0);
    EXPECT_GT(r.bottom, 0);
    pyxle::platform::DrawTarget t;
    ASSERT_TRUE(pyxle::platform::GetWindowDrawTarget(child, &t));
    // Multiplied in 64 bits so that the check itself cannot overflow. A surface holds at most 8192
    // * 8192 = 67108864 pixels, however large the window claims to be.
    EXPECT_LE(int64_t(t.surfaceWidth) * t.surfaceHeight, int64_t(8192) * 8192);
    // The top-level window is now 0 wide, so nothing of the child is left to draw in, though it
    // still gets a target.
    EXPECT_EQ(t.clip.right - t.clip.left, 0);
}

TEST_F(GeometryTest, DesktopIsTheScreen) {
    struct Case {
        int32_t width, height;
    };
    for (Case c : {Case{1920, 1080}, Case{800, 600}, Case{3840, 2160}}) {
        // The first case sets nothing, so it checks the default size of the screen.
        if (c.width != 1920) TestSetScreenSize(c.width, c.height);
        HWND desktop = GetDesktopWindow();
        EXPECT_TRUE(IsWindow(desktop));
        RECT r;
        ASSERT_TRUE(GetClientRect(desktop, &r));
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.right, c.width);
        EXPECT_EQ(r.bottom, c.height);
        ASSERT_TRUE(GetWindowRect(desktop, &r));
        EXPECT_EQ(r.right, c.width);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.width);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.height);
    }
    char name[16];
    EXPECT_GT(GetClassNameA(GetDesktopWindow(), name, sizeof name), 0);
    // Naming the desktop as owner is the same as naming none.
    EXPECT_EQ(GetParent(Make(WS_POPUP, 0, 0, 1, 1, GetDesktopWindow())), nullptr);
    // The last case left the screen at 3840 wide; a reset brings back the default.
    TestResetPlatform();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
}

TEST_F(WindowDataTest, LongsAndExtraBytes) {
    // The inner call makes the parent, and the last argument becomes the child's id.
    HWND hwnd = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, Make(WS_POPUP, 0, 0, 50, 50), 1015);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_ID), 1015);
    EXPECT_EQ(DWORD(GetWindowLongA(hwnd, GWL_STYLE)), DWORD(WS_CHILD | WS_VISIBLE));

    int data = 0;
    // Setting returns the value held before, which is 0 for a new window.
    EXPECT_EQ(SetWindowLongPtrA(hwnd, GWLP_USERDATA, LONG_PTR(&data)), 0);
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_USERDATA), LONG_PTR(&data));

    // The long takes bytes 4 to 7 and the pointer-sized value bytes 8 to 15, so they do not
    // overlap and the second ends exactly at the 16th byte.
    EXPECT_EQ(SetWindowLongA(hwnd, 4, 77), 0);
    EXPECT_EQ(GetWindowLongA(hwnd, 4), 77);
    EXPECT_EQ(SetWindowLongPtrA(hwnd, 8, LONG_PTR(-5)), 0);
    EXPECT_EQ(GetWindowLongPtrA(hwnd, 8), LONG_PTR(-5));
    // A long at 13 would end at 17, past the 16 bytes; 16 and 1000 start beyond them; -3 is none
    // of the named negative indexes.
    for (int bad : {13, 16, 1000, -3}) {
        // A stored 0 and a failure return the same value, so only the last error tells them apart.
        SetLastError(0);
        EXPECT_EQ(GetWindowLongA(hwnd, bad), 0) << bad;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX)) << bad;
    }
    SetLastError(0);
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_WNDPROC), 0); // a pointer does not fit
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
}

// At file level because a window procedure is a plain function pointer and cannot capture a test's
// variables.
WNDPROC gOriginal = nullptr;
int gSubclassed = 0;
// Counts WM_USER and hands each message on to gOriginal, which must be set before a message
// arrives here.
LRESULT CALLBACK Subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) gSubclassed++;
    return CallWindowProcA(gOriginal, hwnd, message, wParam, lParam);
}

TEST_F(WindowDataTest, ReplacedProcedureSeesMessagesAndPassesThemOn) {
    HWND hwnd = Make(WS_POPUP, 0, 0, 10, 10);
    gSubclassed = 0;
    // The call returns the procedure it replaces, which Subclass needs to pass messages on.
    gOriginal = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
    EXPECT_EQ(gOriginal, &RecordingProc);
    log.clear();
    SendMessageA(hwnd, WM_USER, 0, 0);
    EXPECT_EQ(gSubclassed, 1);
    // The recorder logged the message too, so it went through both procedures, once each.
    EXPECT_EQ(Of({WM_USER}).size(), 1u);
}

TEST_F(WindowDataTest, TextAndFindWindow) {
    HWND a = CreateWindowExA(0, "Recorder", "Pyxle Setup", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
    HWND b = Make(WS_POPUP, 0, 0, 10, 10);
    ASSERT_TRUE(a && b);
    char text[8];
    EXPECT_EQ(GetWindowTextLengthA(a), 11);
    // The title has 11 characters; a buffer of 8 takes 7 and the terminator.
    EXPECT_EQ(GetWindowTextA(a, text, sizeof text), 7);
    EXPECT_STREQ(text, "Pyxle S");
    ASSERT_TRUE(SetWindowTextA(b, "Other"));
    EXPECT_EQ(GetWindowTextA(b, text, sizeof text), 5);
    EXPECT_STREQ(text, "Other");
    // The class is matched regardless of case, and a null class or title matches any.
    EXPECT_EQ(FindWindowA("RECORDER", "Other"), b);
    EXPECT_EQ(FindWindowA(nullptr, "Pyxle Setup"), a);
    // Both windows are of this class; the one made first is found.
    EXPECT_EQ(FindWindowA("Recorder", nullptr), a);
    EXPECT_EQ(FindWindowA("NoSuchClass", nullptr), nullptr);
    EXPECT_EQ(FindWindowA(nullptr, "Nothing"), nullptr);
}

TEST_F(ActivationTest, ShownWindowsBecomeActiveAndTheOwnerReturnsWhenAPopupGoes) {
    HWND hidden = Make(WS_POPUP | WS_DISABLED, 0, 0, 0, 0);
    // A window made without WS_VISIBLE does not become active.
    EXPECT_EQ(GetActiveWindow(), nullptr);
    HWND main = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    ASSERT_TRUE(hidden && main);
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetForegroundWindow(), main);
    EXPECT_EQ(GetFocus(), main);
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_FALSE(IsWindowVisible(hidden));

    // Drops the messages of main's own activation, so that only the change to the popup is
    // counted.
    log.clear();
    HWND popup = Make(WS_POPUP | WS_VISIBLE, 10, 10, 20, 20, main);
    EXPECT_EQ(GetActiveWindow(), popup);
    auto activations = Of({WM_ACTIVATE});
    ASSERT_EQ(activations.size(), 2u);
    // The window that loses activation is told before the one that gains it.
    EXPECT_EQ(activations[0].hwnd, main);
    EXPECT_EQ(LOWORD(activations[0].wParam), WA_INACTIVE);
    EXPECT_EQ(activations[1].hwnd, popup);
    EXPECT_EQ(LOWORD(activations[1].wParam), WA_ACTIVE);

    DestroyWindow(popup);
    // Activation goes back to the popup's owner, and the focus with it.
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetFocus(), main);
}

TEST_F(ActivationTest, FocusMovesWithMessagesAndLeavesDisabledWindows) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND edit = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top);
    log.clear();
    // Returns the window that had the focus before, here top, which got it by being shown.
    EXPECT_EQ(SetFocus(edit), top);
    EXPECT_EQ(GetFocus(), edit);
    auto moves = Of({WM_KILLFOCUS, WM_SETFOCUS});
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].hwnd, top);
    EXPECT_EQ(moves[0].message, UINT(WM_KILLFOCUS));
    EXPECT_EQ(moves[1].hwnd, edit);
    // The window gaining the focus is told which one lost it.
    EXPECT_EQ(moves[1].wParam, WPARAM(top));

    // The result says whether the window was disabled before: FALSE for this call and TRUE for the
    // one that enables it again.
    EXPECT_FALSE(EnableWindow(edit, FALSE)); // it was enabled
    EXPECT_FALSE(IsWindowEnabled(edit));
    // The focus is dropped, not passed to the parent.
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_TRUE(EnableWindow(edit, TRUE));
    EXPECT_EQ(Of({WM_ENABLE}).size(), 2u);

    // Disabling took the focus away, so it is given back first; hiding must then take it away too.
    SetFocus(edit);
    ShowWindow(edit, SW_HIDE);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(IsWindowVisible(edit));
}

} // namespace
