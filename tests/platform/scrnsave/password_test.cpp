// The screen-saver library's side of the saver password that needs no PAM: the setting that
// asks for it, the grab of keyboard and mouse by the full-screen window, a close refused by
// the program that leaves the next input able to ask again, and the lock that the full-screen
// saver with the password is: its windows, the display's close requests, what is typed at it.
#include "platform/registry.h"
#include "platform/scrnsave.h"
#include "platform/scrnsave/password.h"
#include "tests/support/PlatformTest.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using pyxle::platform::scrnsave::PasswordEnabled;

class SaverPasswordSettingTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        TestUseTemporaryRegistry();
    }
    static void Store(DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, "ScreenSaveUsePassword", 0, type,
                                 static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
};

TEST_F(SaverPasswordSettingTest, OnlyTheStringOneOrTheNumberOneTurnItOn) {
    EXPECT_FALSE(PasswordEnabled()); // no key
    struct Case {
        const char* name;
        DWORD type;
        std::vector<uint8_t> data;
        bool on;
    } cases[] = {
        {"\"1\"", REG_SZ, {'1', 0}, true},
        {"dword 1", REG_DWORD, {1, 0, 0, 0}, true},
        {"\"1\" unterminated", REG_SZ, {'1'}, true},
        {"\"0\"", REG_SZ, {'0', 0}, false},
        {"\"\"", REG_SZ, {0}, false},
        {"\"10\"", REG_SZ, {'1', '0', 0}, false},
        {"\"1 \"", REG_SZ, {'1', ' ', 0}, false},
        {"dword 0", REG_DWORD, {0, 0, 0, 0}, false},
        {"dword 2", REG_DWORD, {2, 0, 0, 0}, false},
        {"dword 0x101", REG_DWORD, {1, 1, 0, 0}, false},
        {"binary 1", REG_BINARY, {1, 0, 0, 0}, false},
        {"long string", REG_SZ, std::vector<uint8_t>(300, '1'), false},
    };
    for (const Case& c : cases) {
        Store(c.type, c.data.data(), DWORD(c.data.size()));
        EXPECT_EQ(PasswordEnabled(), c.on) << c.name;
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    RegDeleteValueA(key, "ScreenSaveUsePassword");
    RegCloseKey(key);
    EXPECT_FALSE(PasswordEnabled()); // the key without the value
}

// A saver program that refuses the first close itself, without passing it on.
class SaverWithoutPasswordTest : public PlatformTest {
protected:
    static inline std::vector<UINT> received;
    static inline std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> hook;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        received.push_back(message);
        if (hook) {
            LRESULT handled = hook(hwnd, message, wParam, lParam);
            if (handled) return 0;
        }
        return DefScreenSaverProc(hwnd, message, wParam, lParam);
    }
    static INT_PTR CALLBACK NoDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
    static BOOL CALLBACK NoClasses(HANDLE) { return TRUE; }
    void SetUp() override {
        PlatformTest::SetUp();
        TestSetScreenSize(800, 600);
        TestUseTemporaryRegistry();
        received.clear();
        hook = nullptr;
    }
    void TearDown() override {
        hook = nullptr;
        PlatformTest::TearDown();
    }
    static int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "pyxle");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        return RunScreenSaver(int(argv.size()), argv.data(),
                              ScreenSaverCallbacks{Proc, NoDialog, NoClasses});
    }
    static size_t Count(UINT message) {
        size_t n = 0;
        for (UINT m : received) n += m == message;
        return n;
    }
};

TEST_F(SaverWithoutPasswordTest, ACloseTheProgramRefusedLeavesTheNextInputAbleToClose) {
    int refusals = 1;
    hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_CREATE) TestInjectKey(hwnd, 'K');
        if (message == WM_CLOSE && refusals > 0) {
            refusals--;
            TestInjectKey(hwnd, 'L'); // the next input, after the refusal
            return 1;
        }
        return 0;
    };
    EXPECT_EQ(Run({"/s"}), 0);
    EXPECT_EQ(Count(WM_CLOSE), 2u);
    EXPECT_EQ(Count(WM_DESTROY), 1u);
}

TEST_F(SaverWithoutPasswordTest, TheFullScreenSaverHoldsKeyboardAndMouseWhileItRuns) {
    bool grabbed = false, previewGrabbed = true;
    HWND saver = nullptr;
    hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_CREATE) {
            saver = hwnd;
            TestInjectKey(hwnd, 'K');
        }
        if (message == WM_KEYDOWN) grabbed = TestInputGrabbedBy(hwnd);
        return 0;
    };
    EXPECT_EQ(Run({"/s"}), 0);
    EXPECT_TRUE(grabbed);
    EXPECT_FALSE(IsWindow(saver));

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Host";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, "Host", "host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
    hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_CREATE) {
            previewGrabbed = TestInputGrabbedBy(host);
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
        }
        return 0;
    };
    EXPECT_EQ(Run({"/p", std::to_string(reinterpret_cast<uintptr_t>(host))}), 0);
    EXPECT_FALSE(previewGrabbed); // a preview takes nothing from its host
}

// The full-screen saver with the password on, its prompt cancelled with Escape, ended by a
// quit request (as SIGTERM would) once the test has seen what it wants.
class SaverLockTest : public SaverWithoutPasswordTest {
protected:
    static inline HWND saver = nullptr;
    static inline std::vector<std::string> promptTexts; // the edit's text as each prompt came
    static inline bool promptIsLock = false;
    static inline size_t timersUnderPrompt = 0;

    void SetUp() override {
        SaverWithoutPasswordTest::SetUp();
        TestSetClockStepPerPeek(1);
        saver = nullptr;
        promptTexts.clear();
        promptIsLock = false;
        timersUnderPrompt = 0;
    }
    static void EnablePassword(const char* value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, "ScreenSaveUsePassword", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(value), DWORD(strlen(value) + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // Once the prompt shows: what its edit holds, whether it is a lock; then a close request
    // for it and the saver, which must change nothing, and Escape.
    static void CALLBACK AtPrompt(HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        HWND focus = GetFocus();
        if (!focus || !(GetWindowLongA(focus, GWL_STYLE) & ES_PASSWORD)) return;
        char text[64] = {};
        GetWindowTextA(focus, text, int(sizeof text));
        promptTexts.push_back(text);
        HWND prompt = GetParent(focus);
        promptIsLock = TestWindowIsScreenLock(prompt);
        TestInjectCloseRequest(prompt);
        TestInjectCloseRequest(saver);
        SetTimer(nullptr, 0, 200, Cancel);
    }
    static void CALLBACK Cancel(HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        if (HWND focus = GetFocus()) TestInjectKey(focus, VK_ESCAPE);
    }
    static void CALLBACK Quit(HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        TestInjectQuit();
    }
};

TEST_F(SaverLockTest, OnlyTheFullScreenSaverWithThePasswordIsALockAndItsPromptIsOneToo) {
    struct Case {
        const char* setting;
        std::vector<std::string> args;
        bool lock;
    } cases[] = {{"1", {"/s"}, true}, {"0", {"/s"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        EnablePassword(c.setting);
        bool wasLock = !c.lock;
        hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> LRESULT {
            if (message == WM_CREATE) {
                wasLock = TestWindowIsScreenLock(hwnd);
                PostMessageA(hwnd, WM_CLOSE, 0, 0);
                if (c.lock) SetTimer(nullptr, 0, 100, Quit);
            }
            return 0;
        };
        EXPECT_EQ(Run(c.args), 0);
        EXPECT_EQ(wasLock, c.lock);
    }
    // A preview takes nothing from its host, the password on or not.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Host";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, "Host", "host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
    bool previewLock = true;
    hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_CREATE) {
            previewLock = TestWindowIsScreenLock(hwnd) || TestWindowIsScreenLock(host);
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
        }
        return 0;
    };
    EXPECT_EQ(Run({"/p", std::to_string(reinterpret_cast<uintptr_t>(host))}), 0);
    EXPECT_FALSE(previewLock);
}

// On several monitors the full-screen saver covers them all, so that none shows the desktop,
// and its prompt comes up whole on the primary one.
TEST_F(SaverLockTest, TheLockCoversEveryMonitorAndItsPromptIsOnThePrimaryOne) {
    const RECT primary{0, 0, 800, 600};
    TestSetMonitors({primary, RECT{-1024, -100, 0, 668}, RECT{800, 0, 1600, 600}});
    EnablePassword("1");
    RECT saverRect{};
    static RECT promptRect;
    promptRect = RECT{};
    hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_CREATE) {
            GetWindowRect(hwnd, &saverRect);
            TestInjectKey(hwnd, VK_SHIFT); // brings the prompt
            SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR timer, DWORD) {
                KillTimer(nullptr, timer);
                if (HWND focus = GetFocus()) {
                    GetWindowRect(GetParent(focus), &promptRect);
                    TestInjectKey(focus, VK_ESCAPE);
                }
                SetTimer(nullptr, 0, 100, Quit);
            });
        }
        return 0;
    };
    EXPECT_EQ(Run({"/s"}), 0);
    EXPECT_EQ(saverRect.left, -1024);
    EXPECT_EQ(saverRect.top, -100);
    EXPECT_EQ(saverRect.right, 1600);
    EXPECT_EQ(saverRect.bottom, 668);
    // Whole on the primary monitor, in the middle of it.
    ASSERT_GT(promptRect.right, promptRect.left);
    EXPECT_GE(promptRect.left, primary.left);
    EXPECT_GE(promptRect.top, primary.top);
    EXPECT_LE(promptRect.right, primary.right);
    EXPECT_LE(promptRect.bottom, primary.bottom);
    EXPECT_LE(std::abs((promptRect.left + promptRect.right) / 2 - 400), 1);
    EXPECT_LE(std::abs((promptRect.top + promptRect.bottom) / 2 - 300), 1);
}

TEST_F(SaverLockTest, WhatIsTypedAtTheSaverGoesIntoThePromptAndTheDisplayCannotCloseEither) {
    EnablePassword("1");
    int keyRounds = 0;
    hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> LRESULT {
        switch (message) {
        case WM_CREATE:
            saver = hwnd;
            SetTimer(hwnd, 1, 60, nullptr); // as the program's frame timer
            TestInjectCloseRequest(hwnd);   // before anything: ignored as well
            break;
        case WM_TIMER:
            if (keyRounds == 0) {
                // The key that wakes the saver is the password's first character.
                TestInjectKey(hwnd, 'A');
                TestInjectKey(hwnd, 'B');
            } else if (keyRounds == 1) {
                // A key that types nothing only wakes it.
                TestInjectKey(hwnd, VK_SHIFT);
            } else {
                SetTimer(nullptr, 0, 1, Quit);
            }
            keyRounds++;
            break;
        case WM_CLOSE:
            SetTimer(nullptr, 0, 5, AtPrompt);
            break;
        default:
            break;
        }
        return 0;
    };
    EXPECT_EQ(Run({"/s"}), 0); // the quit request's status
    EXPECT_EQ(promptTexts, (std::vector<std::string>{"ab", ""}));
    EXPECT_TRUE(promptIsLock);
    // The close requests came to nothing: the program saw the two closes of its input alone.
    EXPECT_EQ(Count(WM_CLOSE), 2u);
    EXPECT_EQ(Count(WM_CHAR), 0u); // the password's characters never reach the program
}

TEST_F(SaverLockTest, NoFrameLoopRunsUnderThePromptWhichKeepsTakingInput) {
    EnablePassword("1");
    bool asked = false;
    hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> LRESULT {
        switch (message) {
        case WM_CREATE:
            saver = hwnd;
            SetTimer(hwnd, 1, 60, nullptr);
            // Before the first timer: the close comes from the thread's own loop with the
            // frame timer armed, which fires while the prompt waits.
            TestInjectKey(hwnd, VK_SHIFT);
            break;
        case WM_TIMER:
            if (asked && promptTexts.empty()) timersUnderPrompt++;
            if (asked && !promptTexts.empty()) SetTimer(nullptr, 0, 1, Quit);
            break;
        case WM_CLOSE:
            asked = true;
            SetTimer(nullptr, 0, 300, AtPrompt); // five frame periods later
            break;
        default:
            break;
        }
        return 0;
    };
    EXPECT_EQ(Run({"/s"}), 0);
    EXPECT_EQ(timersUnderPrompt, 0u);
    EXPECT_EQ(promptTexts.size(), 1u); // the prompt took its keys and Escape
}

TEST_F(SaverLockTest, ThePromptComesToSayWhenAnotherProgramHoldsTheKeyboard) {
    EnablePassword("1");
    std::vector<std::string> lines; // the prompt's message line, as it goes
    static std::function<void()> look;
    look = [&] {
        HWND focus = GetFocus();
        char text[128] = {};
        GetDlgItemTextA(GetParent(focus), 102, text, int(sizeof text));
        lines.push_back(text);
    };
    hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_CREATE) {
            SetTimer(hwnd, 1, 60, nullptr);
            TestInjectLockInput(hwnd, false); // no key came: the lock itself asks
        }
        if (message == WM_CLOSE) {
            SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR t, DWORD) {
                KillTimer(nullptr, t);
                look();
                TestInjectLockInput(saver, true);
                SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR t2, DWORD) {
                    KillTimer(nullptr, t2);
                    look();
                    TestInjectQuit();
                });
            });
        }
        saver = hwnd;
        return 0;
    };
    EXPECT_EQ(Run({"/s"}), 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Another program holds the keyboard"), std::string::npos);
    EXPECT_EQ(lines[1], "");
}

} // namespace
