// The screen-saver library's side of the saver password that needs no PAM: the setting that
// asks for it, the grab of keyboard and mouse by the full-screen window, and a close refused by
// the program that leaves the next input able to ask again.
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

// Gives each test a temporary registry, so the setting starts out absent and the user's real
// registry is left alone.
class SaverPasswordSettingTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        TestUseTemporaryRegistry();
    }
    // Returns void because the ASSERT macros leave the function with a plain return. A failed
    // ASSERT here therefore ends only Store, and the calling test goes on with a failure recorded.
    static void Store(DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size goes in exactly as given and no terminator is added, which is how a one-byte
        // REG_SZ holding just '1' gets stored.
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
    // Every case writes the same value, replacing both the type and the data of the one before, so
    // no case depends on the order of the table.
    for (const Case& c : cases) {
        Store(c.type, c.data.data(), DWORD(c.data.size()));
        EXPECT_EQ(PasswordEnabled(), c.on) << c.name;
    }
    // Removes only the value. The first check of the test ran with no key at all, and this one
    // covers a key that exists but lacks the setting.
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
    // Static because Proc is a plain callback with no fixture object to reach. Static data
    // outlives a test, so SetUp has to clear it.
    static inline std::vector<UINT> received;
    // A nonzero result means the hook has dealt with the message: Proc returns 0 and
    // DefScreenSaverProc does not see it. Zero passes the message on.
    static inline std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> hook;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // Recorded before the hook runs, so a close that the hook refuses still counts.
        received.push_back(message);
        if (hook) {
            LRESULT handled = hook(hwnd, message, wParam, lParam);
            if (handled) return 0;
        }
        return DefScreenSaverProc(hwnd, message, wParam, lParam);
    }
    static BOOL CALLBACK NoDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
    static BOOL CALLBACK NoClasses(HANDLE) { return TRUE; }
    void SetUp() override {
        PlatformTest::SetUp();
        TestSetScreenSize(800, 600);
        TestUseTemporaryRegistry();
        received.clear();
        hook = nullptr;
    }
    void TearDown() override {
        // The hooks capture locals of the test body by reference, and those are gone by now, so
        // the hook is dropped before the rest of the teardown can deliver a message.
        hook = nullptr;
        PlatformTest::TearDown();
    }
    static int Run(std::vector<std::string> args) {
        // The program name goes in before any pointer is taken, because inserting moves the
        // strings and would leave pointers into them dangling. The strings belong to this call and
        // live until RunScreenSaver returns.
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

// The key K asks for the first close, which the hook refuses, taking refusals from 1 to 0 and
// injecting L. L asks for the second close, which passes through and destroys the window: two
// WM_CLOSE and one WM_DESTROY. If the refusal left the library believing a close was under way, L
// would be ignored.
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
    // Each flag starts at the value that fails its check, so a hook that never ran cannot pass for
    // a good result.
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
            // Input does not close a preview, so the run is ended by a close. It is posted, not
            // sent, so that creation finishes first.
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
        }
        return 0;
    };
    EXPECT_EQ(Run({"/p", std::to_string(reinterpret_cast<uintptr_t>(host))}), 0);
    EXPECT_FALSE(previewGrabbed); // a preview takes nothing from its host
}

} // namespace
