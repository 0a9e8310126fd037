// The saver password checked for real through PAM: this binary runs with pam_wrapper preloaded
// and a "pyxle" service whose pam_matrix password file holds the current user with the
// password in PYXLE_TEST_PASSWORD (tests/pam/run_with_pam_wrapper.sh sets them up). The real
// saver procedure runs; keys are typed into the prompt as a person would type them.
#include "platform/registry.h"
#include "platform/scrnsave/password.h"
#include "platform/utf8.h"
#include "tests/saver/SaverTest.h"

#include <cctype>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using pyxle::platform::scrnsave::CheckAccountPassword;
using pyxle::platform::scrnsave::CurrentUserName;
using pyxle::platform::scrnsave::kRetryDelayMs;

std::string TestPassword() {
    const char* password = std::getenv("PYXLE_TEST_PASSWORD");
    return password ? password : "";
}

// What is typed at one prompt: the keys, then Enter or Escape.
struct Attempt {
    std::string keys;
    UINT last;
};

constexpr uint32_t kRunawayMs = 30000; // a run still going by then has hung: it is ended

class SaverPasswordTest : public SaverTest {
protected:
    static inline std::deque<Attempt> attempts;
    static inline std::vector<uint32_t> prompts; // the clock at each close the loop sent
    static inline uint32_t destroyedAt = 0;
    static inline int timers = 0;
    static inline bool endedBySignal = false;
    static inline bool runaway = false;
    static inline bool grabbedWhileRunning = false;
    static inline HWND saverWindow = nullptr;
    // After each attempt but the last, a key at the saver this many ms later, between the
    // prompts and before the frame timer: 0 for none.
    static inline uint32_t wakeAfterMs = 0;
    // The first attempt is typed straight at the saver, which it wakes.
    static inline bool typedAtSaver = false;

    void SetUp() override {
        SaverTest::SetUp();
        ASSERT_STREQ(std::getenv("PAM_WRAPPER"), "1") << "run through run_with_pam_wrapper.sh";
        ASSERT_FALSE(TestPassword().empty());
        attempts.clear();
        prompts.clear();
        destroyedAt = 0;
        timers = 0;
        endedBySignal = runaway = grabbedWhileRunning = typedAtSaver = false;
        wakeAfterMs = 0;
        TestSetClockStepPerPeek(1);
    }

    static void Enable(bool on) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const char* value = on ? "1" : "0";
        ASSERT_EQ(RegSetValueExA(key, "ScreenSaveUsePassword", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(value), 2),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // Letters as keys; a character beyond ASCII (the keys are UTF-8) as the display delivers
    // its text.
    static void Type(HWND to, const std::string& keys) {
        for (const char* p = keys.c_str(); *p;) {
            uint32_t code = 0;
            if (!pyxle::platform::DecodeUtf8(p, &code)) continue;
            if (code < 0x80)
                TestInjectKey(to, UINT(std::toupper(int(code))));
            else
                TestInjectChar(to, code);
        }
    }

    // ScreenSaverProc, with input given as a person would: a key to wake the saver at each
    // timer while attempts remain, the next attempt typed as each prompt comes, and SIGTERM once
    // the attempts are over and the saver still waits.
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
        case WM_CREATE:
            saverWindow = hwnd;
            SetTimer(nullptr, 0, kRunawayMs, Runaway);
            break;
        case WM_TIMER:
            timers++;
            grabbedWhileRunning = TestInputGrabbedBy(hwnd);
            if (attempts.empty() && timers > 1) {
                endedBySignal = true;
                TestInjectQuit();
            } else if (typedAtSaver && timers == 1) {
                Type(hwnd, attempts.front().keys);
                TestInjectKey(hwnd, attempts.front().last);
                attempts.pop_front();
            } else {
                TestInjectKey(hwnd, VK_SHIFT); // wakes it and types nothing
            }
            break;
        case WM_CLOSE:
            prompts.push_back(GetTickCount());
            if (!attempts.empty() && !(typedAtSaver && prompts.size() == 1))
                SetTimer(nullptr, 0, 1, TypeAttempt);
            break;
        case WM_DESTROY:
            destroyedAt = GetTickCount();
            break;
        default:
            break;
        }
        return ScreenSaverProc(hwnd, message, wParam, lParam);
    }
    // Into whatever has the keyboard once the prompt shows: its password edit.
    static void CALLBACK TypeAttempt(HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        HWND focus = GetFocus();
        if (!focus || attempts.empty()) return;
        EXPECT_TRUE(GetWindowLongA(focus, GWL_STYLE) & ES_PASSWORD);
        EXPECT_TRUE(TestInputGrabbedBy(GetParent(focus))); // the prompt holds the input
        Type(focus, attempts.front().keys);
        TestInjectKey(focus, attempts.front().last);
        attempts.pop_front();
        if (wakeAfterMs && !attempts.empty()) SetTimer(nullptr, 0, wakeAfterMs, WakeSaver);
    }
    static void CALLBACK WakeSaver(HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        TestInjectKey(saverWindow, VK_SHIFT);
    }
    static void CALLBACK Runaway(HWND, UINT, UINT_PTR, DWORD) {
        runaway = true;
        TestInjectQuit();
    }
    static INT_PTR CALLBACK NoDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

    static int Run(std::vector<Attempt> given) {
        attempts.assign(given.begin(), given.end());
        std::string program = "pyxle", mode = "/s";
        char* argv[] = {program.data(), mode.data(), nullptr};
        int status =
            RunScreenSaver(2, argv, ScreenSaverCallbacks{Proc, NoDialog, RegisterDialogClasses});
        EXPECT_FALSE(runaway);
        EXPECT_TRUE(attempts.empty()) << "a prompt did not come";
        return status;
    }
};

TEST_F(SaverPasswordTest, TheCheckIsPamMatrixsOwn) {
    const std::string user = CurrentUserName();
    ASSERT_FALSE(user.empty());
    EXPECT_TRUE(CheckAccountPassword(user.c_str(), TestPassword().c_str()));
    EXPECT_FALSE(CheckAccountPassword(user.c_str(), (TestPassword() + "x").c_str()));
    EXPECT_FALSE(CheckAccountPassword(user.c_str(), ""));
    // Not root's way through: a user the password file does not hold is refused.
    EXPECT_FALSE(CheckAccountPassword("pyxle-nobody", TestPassword().c_str()));
}

TEST_F(SaverPasswordTest, TheRightPasswordClosesTheSaver) {
    Enable(true);
    EXPECT_EQ(Run({{TestPassword(), VK_RETURN}}), 0);
    EXPECT_FALSE(endedBySignal);
    EXPECT_EQ(timers, 1);
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_NE(destroyedAt, 0u);
    EXPECT_TRUE(grabbedWhileRunning);
}

TEST_F(SaverPasswordTest, AWrongPasswordOrEscapeKeepsItWaitingWithTheTimerArmedAgain) {
    Enable(true);
    for (UINT last : {UINT(VK_RETURN), UINT(VK_ESCAPE)}) {
        SCOPED_TRACE(last == VK_RETURN ? "wrong password" : "Escape");
        timers = 0;
        endedBySignal = false;
        prompts.clear();
        std::string typed = last == VK_RETURN ? TestPassword() + "x" : TestPassword();
        EXPECT_EQ(Run({{typed, last}}), 0); // the status of SIGTERM, which still ends it
        EXPECT_EQ(timers, 2);               // the refused close armed the timer again, and it fired
        EXPECT_TRUE(endedBySignal);
        EXPECT_EQ(prompts.size(), 1u);
        EXPECT_TRUE(grabbedWhileRunning); // back with the saver after the prompt
        DiscardScene();
        ResetAppState();
    }
}

TEST_F(SaverPasswordTest, TheNextInputAsksAgainAndAfterAFailureTheCheckWaits) {
    Enable(true);
    // Right at once after a wrong one: checked only once the delay has passed.
    EXPECT_EQ(Run({{TestPassword() + "x", VK_RETURN}, {TestPassword(), VK_RETURN}}), 0);
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_FALSE(endedBySignal);
    EXPECT_GE(destroyedAt - prompts[0], kRetryDelayMs);
    EXPECT_LT(destroyedAt - prompts[0], kRetryDelayMs + 200);
    EXPECT_LT(prompts[1] - prompts[0], 200u); // the prompt itself came at once
    DiscardScene();
    ResetAppState();
    // After Escape nothing waits.
    EXPECT_EQ(Run({{"", VK_ESCAPE}, {TestPassword(), VK_RETURN}}), 0);
    ASSERT_EQ(prompts.size(), 4u);
    EXPECT_LT(destroyedAt - prompts[2], 200u);
}

// A password beyond Latin-1 as a display's input method types it: "€" and "日本" with "é"
// reach PAM as the UTF-8 that the account keeps, and the same without "日本" does not. The
// password file holds it for this test alone.
TEST_F(SaverPasswordTest, APasswordBeyondLatin1TypedIntoThePromptUnlocks) {
    const char* passdb = std::getenv("PYXLE_TEST_PASSDB");
    ASSERT_NE(passdb, nullptr);
    std::stringstream saved;
    saved << std::ifstream(passdb).rdbuf();
    struct Restore {
        const char* path;
        std::string text;
        ~Restore() { std::ofstream(path, std::ios::trunc) << text; }
    } restore{passdb, saved.str()};
    const std::string password = "preis€5x日本é";
    std::ofstream(passdb, std::ios::trunc) << CurrentUserName() << ":" << password << ":pyxle\n";
    Enable(true);
    EXPECT_EQ(Run({{"preis€5xé", VK_RETURN}, {password, VK_RETURN}}), 0);
    EXPECT_EQ(prompts.size(), 2u);
    EXPECT_FALSE(endedBySignal);
    EXPECT_NE(destroyedAt, 0u);
}

TEST_F(SaverPasswordTest, WithTheSettingOffTheFirstInputCloses) {
    for (bool stored : {false, true}) {
        if (stored) Enable(false);
        timers = 0;
        prompts.clear();
        EXPECT_EQ(Run({}), 0);
        EXPECT_EQ(timers, 1);
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_LE(destroyedAt - prompts[0], 1u); // no prompt in between
        DiscardScene();
        ResetAppState();
    }
}

TEST_F(SaverPasswordTest, AKeyRightAfterAWrongPasswordNeverLeavesThePromptDeaf) {
    Enable(true);
    // The key comes between the prompts, at every moment before the frame timer: the close it
    // asks for is taken by the thread's own loop, and the frame timer fires under the prompt.
    for (uint32_t delay : {1u, 5u, 15u, 30u, 45u, 58u, 75u}) {
        SCOPED_TRACE(delay);
        wakeAfterMs = delay;
        prompts.clear();
        endedBySignal = false;
        EXPECT_EQ(Run({{TestPassword() + "x", VK_RETURN}, {TestPassword(), VK_RETURN}}), 0);
        EXPECT_FALSE(endedBySignal);
        EXPECT_NE(destroyedAt, 0u);
        DiscardScene();
        ResetAppState();
    }
}

TEST_F(SaverPasswordTest, ThePasswordTypedStraightAtTheSaverUnlocksIt) {
    Enable(true);
    typedAtSaver = true;
    EXPECT_EQ(Run({{TestPassword(), VK_RETURN}}), 0);
    EXPECT_FALSE(endedBySignal);
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_NE(destroyedAt, 0u);
}

} // namespace
