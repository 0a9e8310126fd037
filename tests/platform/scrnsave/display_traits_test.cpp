// The screen-saver library on a display that offers less than X11 does, as a Wayland compositor:
// no other program's window to draw a preview in, and no hold on keyboard and mouse for a lock.
// It says so instead of pretending: a preview is refused with status 1, and with the password
// on the full-screen saver is no lock, says why on standard error, and ends on a key.
#include "platform/registry.h"
#include "platform/scrnsave.h"
#include "tests/support/PlatformTest.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class ScrnsaveOnWaylandTest : public PlatformTest {
protected:
    static inline std::vector<UINT> received;
    static inline std::function<void(HWND, UINT)> hook;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        received.push_back(message);
        if (hook) hook(hwnd, message);
        return DefScreenSaverProc(hwnd, message, wParam, lParam);
    }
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
                              ScreenSaverCallbacks{Proc, nullptr, nullptr});
    }
    static size_t Count(UINT message) {
        size_t n = 0;
        for (UINT m : received) n += m == message;
        return n;
    }
    static void CALLBACK Quit(HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        TestInjectQuit();
    }
    static void EnablePassword() {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, "ScreenSaveUsePassword", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>("1"), 2),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
};

TEST_F(ScrnsaveOnWaylandTest, PreviewsInOtherProgramsWindowsAreRefusedWithOne) {
    // Windows of that id and a root window stand by: only the display's traits say no.
    TestAddNativeWindow(0x401F41, 320, 240);
    TestSetNativeRootWindow(0x2A0, 800, 600);
    TestSetDisplayTraits("Wayland", false, false);
    unsetenv("XSCREENSAVER_WINDOW");
    const std::vector<std::string> cases[] = {
        {"/p", "4202305"},      {"/l", "0x401F41"}, {"--window-id", "0x401F41"},
        {"-window-id=4202305"}, {"--root"},         {"/s", "-root"},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(args[0]);
        received.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(args), 1);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind("pyxle: no preview on Wayland: it lends no other program's window "
                             "to draw in",
                             0),
                  0u)
            << said;
        EXPECT_TRUE(received.empty()); // no saver window was made
    }
}

TEST_F(ScrnsaveOnWaylandTest, APreviewInAWindowOfTheProgramsOwnStillRuns) {
    TestSetDisplayTraits("Wayland", false, false);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Host";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, "Host", "host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
    hook = [](HWND hwnd, UINT message) {
        if (message == WM_CREATE) PostMessageA(hwnd, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(Run({"/p", std::to_string(reinterpret_cast<uintptr_t>(host))}), 0);
    EXPECT_EQ(Count(WM_CREATE), 1u);
}

TEST_F(ScrnsaveOnWaylandTest, WithThePasswordTheSaverSaysItIsNoLockAndEndsOnAKey) {
    EnablePassword();
    struct Case {
        bool holdsInput;
        bool lock;       // the saver window is a screen lock
        bool toldNoLock; // standard error says that it is none
    } cases[] = {{false, false, true}, {true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holdsInput ? "a display that holds the input" : "Wayland");
        TestSetDisplayTraits("Wayland", false, c.holdsInput);
        TestUseManualClock(0);
        TestSetClockStepPerPeek(1);
        received.clear();
        bool wasLock = !c.lock;
        hook = [&](HWND hwnd, UINT message) {
            if (message == WM_CREATE) {
                wasLock = TestWindowIsScreenLock(hwnd);
                TestInjectKey(hwnd, 'K');
                // A lock asks for the password instead of ending: the test ends it.
                if (c.lock) SetTimer(nullptr, 0, 100, Quit);
            }
        };
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run({"/s"}), 0);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(wasLock, c.lock);
        EXPECT_EQ(said.find("pyxle: the saver password is on, but on Wayland no program can hold "
                            "the keyboard and the mouse, so this saver does not lock the screen") !=
                      std::string::npos,
                  c.toldNoLock)
            << said;
        EXPECT_EQ(said.find("swaylock") != std::string::npos, c.toldNoLock) << said;
        // Without the lock the key closed it at once: one close, no prompt under it.
        if (!c.lock) {
            EXPECT_EQ(Count(WM_CLOSE), 1u);
        }
    }
}

} // namespace
