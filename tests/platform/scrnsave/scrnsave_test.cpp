/*
 * Drives the screen-saver library in two ways: command lines go straight through ParseCommandLine,
 * and whole runs go through RunScreenSaver with callbacks that record and steer. A run blocks
 * until the saver ends, so a test sets its hooks first, lets them inject input or a quit request
 * once WM_CREATE arrives, and checks the exit status and the recorded messages afterwards. The
 * callbacks are plain function pointers without a context argument, so hooks and records are
 * static members. Records pile up over the runs of one test unless it clears them in between.
 */
#include "platform/kernel.h"
#include "platform/scrnsave.h"
#include "platform/scrnsave/command_line.h"
#include "platform/user.h"
#include "tests/support/PlatformTest.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using pyxle::platform::scrnsave::Command;
using pyxle::platform::scrnsave::Mode;
using pyxle::platform::scrnsave::ParseCommandLine;

// A saver program for the library: it records what its procedure receives, lets a test act on
// a message, and passes everything on to DefScreenSaverProc.
class ScrnsaveTest : public PlatformTest {
protected:
    using Action = std::function<void(HWND, UINT, WPARAM, LPARAM)>;

    // Messages in order of arrival at the program's procedure. A message that the library keeps to
    // itself does not show up here, which is how tests tell the two apart.
    static inline std::vector<UINT> received;
    static inline Action before; // runs before DefScreenSaverProc
    static inline Action after;  // runs after it
    // What the program answers when asked to register its dialog classes; FALSE makes it refuse
    // the configuration.
    static inline BOOL registerAnswer = TRUE;
    static inline std::vector<HANDLE> registerCalls;

    // The message is recorded before the hooks run, so a hook that counts already sees its own
    // message. Hooks return nothing and cannot swallow a message: the library's default handling
    // runs in any case and its result is what the sender gets.
    static LRESULT CALLBACK TestSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        received.push_back(message);
        if (before) before(hwnd, message, wParam, lParam);
        LRESULT result = DefScreenSaverProc(hwnd, message, wParam, lParam);
        if (after) after(hwnd, message, wParam, lParam);
        return result;
    }
    // SetUp leaves this list alone, so a test that reads it must clear it first.
    static inline std::vector<HWND> dialogOwners;
    // Notes its owner and closes at once.
    static INT_PTR CALLBACK TestConfigureDialog(HWND dialog, UINT message, WPARAM, LPARAM) {
        if (message != WM_INITDIALOG) return FALSE;
        dialogOwners.push_back(GetParent(dialog));
        EndDialog(dialog, 1);
        return TRUE;
    }
    static BOOL CALLBACK TestRegisterDialogClasses(HANDLE instance) {
        registerCalls.push_back(instance);
        return registerAnswer;
    }

    void SetUp() override {
        PlatformTest::SetUp();
        TestSetScreenSize(800, 600);
        received.clear();
        // Both hooks start empty, and an empty std::function must not be called; that is why the
        // procedure tests each before use.
        before = after = nullptr;
        registerAnswer = TRUE;
        registerCalls.clear();
    }
    void TearDown() override {
        // Hooks capture locals of the test body by reference, and those are gone by now. Dropping
        // the hooks before the base class cleans up keeps a late message from reaching dead
        // variables.
        before = after = nullptr;
        PlatformTest::TearDown();
    }

    // Takes the arguments by value because argv points into these very strings, which must live
    // and stay put until RunScreenSaver returns. The program name goes in before any pointer is
    // taken, since an insertion can move the strings.
    static int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "pyxle");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return RunScreenSaver(
            int(args.size()), argv.data(),
            ScreenSaverCallbacks{TestSaverProc, TestConfigureDialog, TestRegisterDialogClasses});
    }

    static size_t Count(UINT message) {
        size_t n = 0;
        for (UINT m : received) n += m == message;
        return n;
    }

    // Spells a window handle as the decimal number that the preview option takes on the command
    // line.
    static std::string Decimal(const void* handle) {
        return std::to_string(reinterpret_cast<uintptr_t>(handle));
    }

    // A plain top-level window for a preview to live in.
    static HWND MakeHost(int width, int height) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "Host";
        RegisterClassA(&wc);
        return CreateWindowExA(0, "Host", "host", WS_POPUP | WS_VISIBLE, 50, 40, width, height,
                               nullptr, nullptr, nullptr, nullptr);
    }
};

// Lines that must parse without a problem. The window is 0 in all modes but Preview, and root is
// set only where a root option was the last to name the target: "-root --window-id 0x401F41" gives
// the window, "--window-id 5 -root" gives root with window 0.
TEST(ScrnsaveCommandLine, Modes) {
    struct Case {
        const char* line;
        Mode mode;
        uintptr_t window;
        bool root;
    } cases[] = {
        {"", Mode::ConfigureNoOwner, 0, false},
        {"   ", Mode::ConfigureNoOwner, 0, false},
        {"/", Mode::ConfigureNoOwner, 0, false},
        {"/s", Mode::FullScreen, 0, false},
        {"-S", Mode::FullScreen, 0, false},
        {"s", Mode::FullScreen, 0, false},
        {"  //--s", Mode::FullScreen, 0, false},
        {"/ s", Mode::FullScreen, 0, false},
        {"/save", Mode::FullScreen, 0, false}, // the first letter decides
        {"/c", Mode::Configure, 0, false},
        {"/C:1234", Mode::Configure, 0, false},
        {"/a 1234", Mode::ChangePassword, 0, false},
        {"/A", Mode::ChangePassword, 0, false},
        {"/p 1234", Mode::Preview, 1234, false},
        {"/p:1234", Mode::Preview, 1234, false},
        {"/p1234", Mode::Preview, 1234, false},
        {"-P 1234", Mode::Preview, 1234, false},
        {"/l 99", Mode::Preview, 99, false},
        {"/L  :  7  ", Mode::Preview, 7, false},
        {"/p 0x600001", Mode::Preview, 0x600001, false}, // as xwininfo prints it
        {"/p 0X60000a", Mode::Preview, 0x60000A, false},
        // XScreenSaver's conventions, alone and appended by its settings' preview.
        {"--window-id 0x401F41", Mode::Preview, 0x401F41, false},
        {"-window-id 4202305", Mode::Preview, 4202305, false},
        {"--window-id=0x401f41", Mode::Preview, 0x401F41, false},
        {"/p 4202305 --window-id 0x401F41", Mode::Preview, 0x401F41, false},
        {"/p 12 --window-id 0x22", Mode::Preview, 0x22, false}, // the last window counts
        {"/s --window-id 0x22", Mode::Preview, 0x22, false},
        {"--root", Mode::Preview, 0, true},
        {"-root", Mode::Preview, 0, true},
        {"-root --window-id 0x401F41", Mode::Preview, 0x401F41, false},
        {"--window-id 5 -root", Mode::Preview, 0, true},
        {"/a 1234 -root", Mode::Preview, 0, true},
        {"--help", Mode::Help, 0, false},
        {"-h", Mode::Help, 0, false},
        {"/p 12 --help", Mode::Help, 0, false},
        {"/x --help", Mode::Help, 0, false},
    };
    for (const Case& c : cases) {
        // This overload takes the whole line as one string and splits it itself; the one with a
        // count and an array is tested further down.
        Command command = ParseCommandLine(std::string(c.line));
        EXPECT_EQ(command.mode, c.mode) << '"' << c.line << '"';
        EXPECT_EQ(command.window, c.window) << '"' << c.line << '"';
        EXPECT_EQ(command.root, c.root) << '"' << c.line << '"';
        EXPECT_EQ(command.problem, "") << '"' << c.line << '"';
    }
}

// Lines that must give Mode::Invalid, with the offending piece quoted as it was typed. Zero and
// negative ids are refused, and so are ids too large for 64 bits: 0x10000000000000000 is 2 to the
// 64th, one more than fits. "/preview" is refused although "/save" is accepted, because text after
// a p is read as part of an id or not at all.
TEST(ScrnsaveCommandLine, BadLinesSayWhatIsWrong) {
    struct Case {
        const char* line;
        const char* problem;
    } cases[] = {
        {"/x", "unknown mode \"/x\""},
        {"/1", "unknown mode \"/1\""},
        {"?", "unknown mode \"?\""},
        {"/preview 12", "unknown mode \"/preview\""},
        {"/p", "\"/p\" needs a window id"},
        {"/p --window-id", "\"/p\" needs a window id"},
        {"/p x", "\"x\" is not a window id"},
        {"/p notanumber", "\"notanumber\" is not a window id"},
        {"/p 12x", "\"12x\" is not a window id"},
        {"/p 0", "\"0\" is not a window id"},
        {"/p 0x", "\"0x\" is not a window id"},
        {"/p 0xg1", "\"0xg1\" is not a window id"},
        {"/p -5", "\"-5\" is not a window id"},
        {"/p 99999999999999999999999", "\"99999999999999999999999\" is not a window id"},
        {"/p 0x10000000000000000", "\"0x10000000000000000\" is not a window id"},
        {"/p 12 34", "unexpected argument \"34\""},
        {"/s now", "unexpected argument \"now\""},
        {"--window-id", "\"--window-id\" needs a window id"},
        {"/p 12 -window-id", "\"-window-id\" needs a window id"},
        {"--window-id=", "\"\" is not a window id"},
        {"--window-id 0x401F41 --fps", "unexpected argument \"--fps\""},
        {"--rooted", "unknown mode \"--rooted\""},
    };
    for (const Case& c : cases) {
        Command command = ParseCommandLine(std::string(c.line));
        EXPECT_EQ(command.mode, Mode::Invalid) << '"' << c.line << '"';
        EXPECT_EQ(command.problem, c.problem) << '"' << c.line << '"';
    }
}

TEST(ScrnsaveCommandLine, ArgumentsAreTakenOneByOneAfterTheProgramPath) {
    // Writable arrays, because argv consists of char* and string literals cannot be bound to that.
    char program[] = "pyxle", p[] = "/p", handle[] = "4321", s[] = "/s", blank[] = " ",
         option[] = "--window-id", hex[] = "0x401F41";
    char* preview[] = {program, p, handle, nullptr};
    Command command = ParseCommandLine(3, preview);
    EXPECT_EQ(command.mode, Mode::Preview);
    EXPECT_EQ(command.window, 4321u);
    // An id given by a later option replaces the earlier one here too: 0x401F41 wins over 4321.
    char* appended[] = {program, p, handle, option, hex, nullptr};
    EXPECT_EQ(ParseCommandLine(5, appended).window, 0x401F41u);
    // An argument of blanks alone is skipped; it is not reported as an unexpected argument after
    // /s.
    char* full[] = {program, s, blank, nullptr};
    EXPECT_EQ(ParseCommandLine(3, full).mode, Mode::FullScreen);
    char* none[] = {program, nullptr};
    EXPECT_EQ(ParseCommandLine(1, none).mode, Mode::ConfigureNoOwner);
}

TEST_F(ScrnsaveTest, BadCommandLinesSayWhyAndEndWithOne) {
    const std::vector<std::vector<std::string>> cases = {
        {"/x"}, {"/p"}, {"/p", "abc"}, {"/l", "-3"}, {"/p", "12", "34"},
    };
    for (const auto& args : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(args), 1) << args[0];
        std::string told = testing::internal::GetCapturedStderr();
        // Searching backwards from position 0 can match only at the very start, so this checks a
        // prefix.
        EXPECT_EQ(told.rfind("pyxle: ", 0), 0u) << told;
        EXPECT_NE(told.find("usage: pyxle"), std::string::npos) << told;
        EXPECT_NE(told.find("hexadecimal with 0x"), std::string::npos) << told;
        // A bad line must fail before any saver window is made, so none of that class may be
        // found.
        EXPECT_EQ(FindWindowA(WINDOWS_SCREEN_SAVER_CLASS, nullptr), nullptr);
    }
    EXPECT_TRUE(TestMessageBoxes().empty());
    EXPECT_EQ(Count(WM_CREATE), 0u);
}

TEST_F(ScrnsaveTest, PreviewIdNamingNoWindowSaysSoAndEndsWithOne) {
    testing::internal::CaptureStderr();
    // A well-formed id that names nothing passes the parser and fails only when the window is
    // looked up. The message gives both spellings, 0x3039 being 12345, so that the user can
    // compare it with either.
    EXPECT_EQ(Run({"/p", "12345"}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pyxle: no window 0x3039 (12345) on this display to show the preview in;\n"
              "xwininfo prints the id of the window you click on.\n");
    EXPECT_EQ(Count(WM_CREATE), 0u);
}

TEST_F(ScrnsaveTest, HelpGoesToStandardOutputWithZero) {
    for (const char* help : {"--help", "-h"}) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run({help}), 0);
        std::string out = testing::internal::GetCapturedStdout();
        // Help that was asked for is no error, so standard error must stay empty.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(out.rfind("usage: pyxle", 0), 0u) << out;
        for (const char* mode : {"/s", "/p ID", "/c", "/a ID", "--window-id ID", "--root"})
            EXPECT_NE(out.find(mode), std::string::npos) << mode;
        // /a tells where the password changes.
        size_t a = out.find("\n  /a ID");
        ASSERT_NE(a, std::string::npos) << out;
        // Cuts out the text from the /a entry up to the next option that starts with a dash, so
        // that the words count only if they stand near /a and not elsewhere in the help.
        EXPECT_NE(out.substr(a, out.find("\n  -", a) - a).find("with passwd"), std::string::npos)
            << out;
    }
    EXPECT_EQ(Count(WM_CREATE), 0u);
}

TEST_F(ScrnsaveTest, ConfigurationOpensTheDialogOwnedByTheForegroundWindowOrNone) {
    static const DLGITEMTEMPLATEA kItems[] = {
        {"Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 10, 10, 50, 14, IDOK}};
    // Static, as are its items, so the template outlives the resource entry's use of its address
    // during the runs below.
    static const DLGTEMPLATEA kTemplate{DLGTEMPLATE_SIGNATURE,
                                        WS_CAPTION | WS_SYSMENU,
                                        0,
                                        100,
                                        50,
                                        "Options",
                                        8,
                                        "Sans",
                                        0,
                                        1,
                                        kItems};
    // The dialog is looked up by its resource id, so the template has to be registered before the
    // first run.
    TestAddResource(nullptr, RT_DIALOG, MAKEINTRESOURCEA(DLG_SCRNSAVECONFIGURE), &kTemplate,
                    sizeof kTemplate);
    HWND host = MakeHost(100, 100);
    // Only /c takes the foreground window as the dialog's owner. Without a foreground window both
    // runs would report a null owner and the test could not tell them apart.
    ASSERT_TRUE(SetForegroundWindow(host));
    dialogOwners.clear();
    EXPECT_EQ(Run({"/c"}), 0);
    EXPECT_EQ(Run({}), 0);
    // The first run, with /c, is owned by the host; the second, with no argument at all, has no
    // owner.
    EXPECT_EQ(dialogOwners, (std::vector<HWND>{host, nullptr}));
    EXPECT_TRUE(TestMessageBoxes().empty());
    ASSERT_EQ(registerCalls.size(), 2u);
    EXPECT_EQ(registerCalls[0], static_cast<HANDLE>(hMainInstance));
    EXPECT_NE(hMainInstance, nullptr);
    EXPECT_EQ(Count(WM_CREATE), 0u);
    EXPECT_TRUE(IsWindowEnabled(host)); // disabled only while the dialog ran
}

TEST_F(ScrnsaveTest, ConfigurationRefusedByTheProgramEndsWithMinusOne) {
    registerAnswer = FALSE;
    // The program's refusal ends the run with -1 and without a message box, unlike a bad command
    // line, which ends with 1.
    EXPECT_EQ(Run({"/c"}), -1);
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(ScrnsaveTest, PasswordChangeSaysThePasswordIsTheAccountsOwn) {
    EXPECT_EQ(Run({"/a", "1234"}), 0);
    // Changing the password shows a message box and never creates a saver window.
    EXPECT_TRUE(received.empty());
    ASSERT_EQ(TestMessageBoxes().size(), 1u);
    EXPECT_EQ(TestMessageBoxes()[0].caption, "Screen Saver");
    EXPECT_NE(TestMessageBoxes()[0].text.find("account"), std::string::npos);
}

// The window no longer exists once Run returns, so its properties are read inside the hooks, at
// WM_CREATE and WM_DESTROY, and compared afterwards.
TEST_F(ScrnsaveTest, FullScreenWindowCoversTheScreenAndEndsOnAKey) {
    HWND seen = nullptr;
    RECT rect{};
    char className[64] = "", title[64] = "";
    LONG style = 0, exStyle = 0;
    int cursor = 0;
    bool quitPosted = false, pointerHidden = false;
    before = [&](HWND hwnd, UINT message, WPARAM, LPARAM) {
        if (message == WM_CREATE) {
            seen = hwnd;
            EXPECT_EQ(hMainWindow, hwnd);
            EXPECT_FALSE(fChildPreview);
            pointerHidden = !TestPointerShown();
            // ShowCursor returns the count after its change. With the cursor hidden once the count
            // is -1, the call gives 0, and taking off 1 yields -1 again; the next line puts the
            // count back.
            cursor = ShowCursor(TRUE) - 1; // the library hid it before the program's turn
            ShowCursor(FALSE);
            // Queued now and delivered when the message loop runs; without it the run would have
            // nothing to end it.
            TestInjectKey(hwnd, 'Q');
        }
        if (message == WM_DESTROY) {
            // The window is still valid while WM_DESTROY is handled, which makes this the last
            // moment to query it.
            GetWindowRect(hwnd, &rect);
            GetClassNameA(hwnd, className, sizeof className);
            SetWindowTextA(hwnd, "changed"); // titles do not change
            GetWindowTextA(hwnd, title, sizeof title);
            style = GetWindowLongA(hwnd, GWL_STYLE);
            exStyle = GetWindowLongA(hwnd, GWL_EXSTYLE);
            // Once the close is accepted, timers and input stay with the library.
            SendMessageA(hwnd, WM_TIMER, 1, 0);
            SendMessageA(hwnd, WM_KEYDOWN, 'A', 0);
        }
    };
    after = [&](HWND, UINT message, WPARAM, LPARAM) {
        MSG m;
        if (message == WM_DESTROY)
            quitPosted =
                PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) && m.message == WM_QUIT;
    };
    EXPECT_EQ(Run({"/s"}), 0);
    ASSERT_NE(seen, nullptr);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(hMainWindow, nullptr);
    EXPECT_STREQ(className, "WindowsScreenSaverClass");
    EXPECT_STREQ(title, "Screen Saver");
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 800);
    EXPECT_EQ(rect.bottom, 600);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    EXPECT_EQ(cursor, -1);
    EXPECT_TRUE(pointerHidden);      // the display hides the pointer over the saver
    EXPECT_TRUE(TestPointerShown()); // and shows it again when the window went
    // The count is back at 0, so raising it once gives 1.
    EXPECT_EQ(ShowCursor(TRUE), 1);
    EXPECT_TRUE(quitPosted); // WM_DESTROY posts WM_QUIT
    EXPECT_EQ(Count(WM_CLOSE), 1u);
    // The WM_TIMER sent during WM_DESTROY did not get through to the program's procedure.
    EXPECT_EQ(Count(WM_TIMER), 0u);
    EXPECT_EQ(Count(WM_KEYDOWN), 1u); // the key that ended it, not the one after
    WNDCLASSA wc;
    // The window class stays registered after the run, so it can still be looked up here.
    ASSERT_TRUE(GetClassInfoA(hMainInstance, WINDOWS_SCREEN_SAVER_CLASS, &wc));
    EXPECT_EQ(wc.style, UINT(CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
}

TEST_F(ScrnsaveTest, ASaverOfAnotherProgramOnTheDisplayIsBroughtForward) {
    // Of another class or title it does not count.
    TestAddOtherProgramsWindow(WINDOWS_SCREEN_SAVER_CLASS, "Preview");
    TestAddOtherProgramsWindow("OtherClass", "Screen Saver");
    before = [](HWND, UINT message, WPARAM, LPARAM) {
        // Nothing else would end this run, as no input is injected.
        if (message == WM_CREATE) TestInjectQuit();
    };
    EXPECT_EQ(Run({"/s"}), 0);
    EXPECT_EQ(Count(WM_CREATE), 1u);
    // Each of the two windows matches in only one respect, class or title, so the saver started
    // normally and raised neither.
    EXPECT_EQ(TestOtherProgramsWindowRaises(), 0u);
    received.clear();
    TestAddOtherProgramsWindow(WINDOWS_SCREEN_SAVER_CLASS, "Screen Saver");
    EXPECT_EQ(Run({"/s"}), 0);
    // With both class and title matching, the run creates no window of its own and still ends with
    // 0.
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(TestOtherProgramsWindowRaises(), 1u);
}

TEST_F(ScrnsaveTest, XScreenSaverOptionsPreviewInTheirWindow) {
    // The three windows differ in width, so the preview's client width tells which one it was put
    // in: 320, 800 or 640.
    const uintptr_t given = 0x401F41, root = 0x2A0, xscreensaver = 0x500001;
    TestAddNativeWindow(given, 320, 240);
    TestSetNativeRootWindow(root, 800, 600);
    TestAddNativeWindow(xscreensaver, 640, 480);
    RECT client{};
    before = [&](HWND hwnd, UINT message, WPARAM, LPARAM) {
        if (message != WM_CREATE) return;
        GetClientRect(hwnd, &client);
        TestInjectQuit();
    };
    struct Case {
        std::vector<std::string> args;
        const char* xscreensaverWindow; // XSCREENSAVER_WINDOW, null for unset
        LONG width;
    } cases[] = {
        {{"--window-id", "0x401F41"}, nullptr, 320},
        {{"/p", "4202305", "--window-id", "0x401F41"}, nullptr, 320},
        {{"-root"}, nullptr, 800},
        {{"--root"}, "0x500001", 640},
        {{"-root", "--window-id", "0x401f41"}, "0x500001", 320},
    };
    for (const Case& c : cases) {
        // For a root option the variable, when set, names the window to use instead of the root,
        // hence 640 and not 800. An explicit --window-id given later wins over it.
        if (c.xscreensaverWindow)
            setenv("XSCREENSAVER_WINDOW", c.xscreensaverWindow, 1);
        else
            unsetenv("XSCREENSAVER_WINDOW");
        // Reset for each case, or a run that created no window would pass on the width left by the
        // one before.
        client = RECT{};
        EXPECT_EQ(Run(c.args), 0) << c.args[0];
        EXPECT_EQ(client.right, c.width) << c.args[0];
    }
    setenv("XSCREENSAVER_WINDOW", "nonsense", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({"-root"}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind(
                  "pyxle: XSCREENSAVER_WINDOW=\"nonsense\" is not a window id\n", 0),
              0u);
    // The environment belongs to the whole process, so the value must not leak into later tests.
    unsetenv("XSCREENSAVER_WINDOW");
}

TEST_F(ScrnsaveTest, SecondFullScreenSaverDefersToTheFirst) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = WINDOWS_SCREEN_SAVER_CLASS;
    ASSERT_NE(RegisterClassA(&wc), 0);
    // Stands for a saver already running in this program: class and title both match what the
    // library looks for. The run below must bring it forward and leave without making a window.
    HWND first = CreateWindowExA(0, WINDOWS_SCREEN_SAVER_CLASS, "Screen Saver", WS_POPUP, 0, 0, 800,
                                 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Run({"/s"}), 0);
    EXPECT_EQ(GetForegroundWindow(), first);
    EXPECT_TRUE(received.empty());
}

// Input given to the saver window as it is created; the run ends with 0 when the input closed
// it, and with -1 when nothing else can ever arrive (the manual clock stands still).
struct Input {
    enum Kind { Key, Click, Move } kind;
    // The position is unused for a key, and the button counts for a click only: 0 is left, 1
    // right, 2 middle.
    int32_t x, y, button;
};

class ScrnsaveDismissalTest : public ScrnsaveTest {
protected:
    // Runs the saver once with all inputs queued at WM_CREATE and tells whether a close followed.
    // The window must be destroyed exactly once either way, and the status must agree with the
    // close: 0 with one, -1 without.
    bool ClosedBy(const std::vector<Input>& inputs, std::vector<std::string> args) {
        received.clear();
        // The reference to the inputs stays good because Run returns before this function does.
        before = [&inputs](HWND hwnd, UINT message, WPARAM, LPARAM) {
            if (message != WM_CREATE) return;
            for (const Input& in : inputs) {
                if (in.kind == Input::Key) TestInjectKey(hwnd, VK_SPACE);
                if (in.kind == Input::Click) TestInjectClick(hwnd, in.x, in.y, in.button);
                if (in.kind == Input::Move) TestInjectMouseMove(hwnd, in.x, in.y);
            }
        };
        int status = Run(args);
        EXPECT_EQ(Count(WM_DESTROY), 1u);
        EXPECT_EQ(status, Count(WM_CLOSE) ? 0 : -1);
        return Count(WM_CLOSE) > 0;
    }
};

// The first move only sets the reference point, however far away it is. After that the horizontal
// and vertical distances are added: from (100,100) to (102,102) is 4 and does not close, to
// (103,102) is 5 and does. Each move is measured from the one before, so two steps of 4 do not
// close although they add up to 8.
const struct DismissalCase {
    const char* name;
    std::vector<Input> inputs;
    bool closesFullScreen;
} kDismissalCases[] = {
    {"key", {{Input::Key, 0, 0, 0}}, true},
    {"left button", {{Input::Click, 10, 10, 0}}, true},
    {"right button", {{Input::Click, 10, 10, 1}}, true},
    {"middle button", {{Input::Click, 10, 10, 2}}, true},
    {"first move only", {{Input::Move, 500, 400, 0}}, false},
    {"4 pixels", {{Input::Move, 100, 100, 0}, {Input::Move, 102, 102, 0}}, false},
    {"5 pixels", {{Input::Move, 100, 100, 0}, {Input::Move, 103, 102, 0}}, true},
    {"5 pixels back", {{Input::Move, 100, 100, 0}, {Input::Move, 100, 95, 0}}, true},
    {"4 pixels twice",
     {{Input::Move, 100, 100, 0}, {Input::Move, 102, 102, 0}, {Input::Move, 104, 104, 0}},
     false},
    {"nothing", {}, false},
};

TEST_F(ScrnsaveDismissalTest, FullScreen) {
    for (const DismissalCase& c : kDismissalCases)
        EXPECT_EQ(ClosedBy(c.inputs, {"/s"}), c.closesFullScreen) << c.name;
}

// The same inputs that close a full-screen saver must leave a preview running, and the host window
// must survive each run.
TEST_F(ScrnsaveDismissalTest, PreviewIgnoresInput) {
    HWND host = MakeHost(200, 150);
    ASSERT_NE(host, nullptr);
    for (const DismissalCase& c : kDismissalCases) {
        EXPECT_FALSE(ClosedBy(c.inputs, {"/p", Decimal(host)})) << c.name;
        EXPECT_TRUE(IsWindow(host));
    }
}

TEST_F(ScrnsaveTest, PreviewIsAChildOfTheGivenWindow) {
    HWND host = MakeHost(300, 200);
    HWND seen = nullptr;
    RECT client{};
    char title[32] = "";
    before = [&](HWND hwnd, UINT message, WPARAM, LPARAM) {
        if (message != WM_CREATE) return;
        seen = hwnd;
        EXPECT_TRUE(fChildPreview);
        GetClientRect(hwnd, &client);
        GetWindowTextA(hwnd, title, sizeof title);
        EXPECT_EQ(GetParent(hwnd), host);
        EXPECT_TRUE(GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD);
        // A preview ignores input, so the test has to ask for the close itself.
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
    };
    // Uses the colon form, which puts mode and id in a single argument.
    EXPECT_EQ(Run({"/p:" + Decimal(host)}), 0);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_TRUE(IsWindow(host));
    EXPECT_STREQ(title, "Preview");
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
    EXPECT_EQ(ShowCursor(TRUE), 1); // the cursor stays as it was
}

TEST_F(ScrnsaveTest, PreviewInsideAForeignWindow) {
    const uintptr_t foreign = 0x1400007;
    TestAddNativeWindow(foreign, 320, 240);
    HWND seen = nullptr;
    RECT client{};
    before = [&](HWND hwnd, UINT message, WPARAM, LPARAM) {
        if (message != WM_CREATE) return;
        seen = hwnd;
        GetClientRect(hwnd, &client);
        // The foreign window has no HWND here, so the preview has no parent to report, although it
        // takes its size from that window.
        EXPECT_EQ(GetParent(hwnd), nullptr);
        TestInjectQuit();
    };
    EXPECT_EQ(Run({"/p", std::to_string(foreign)}), 0);
    ASSERT_NE(seen, nullptr);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({"/p", std::to_string(foreign + 1)}), 1); // names no window
    // Captured only to keep the expected message out of the test's output; its text is checked
    // elsewhere.
    testing::internal::GetCapturedStderr();
}

// As the saver's frame loop does: inside a timer message, pump the window's own messages until
// a stop message, or until the window has gone.
void RunNestedLoop(HWND hwnd) {
    // Stops the frame timer, whose next WM_TIMER would otherwise end the loop at once.
    KillTimer(hwnd, 1);
    for (;;) {
        MSG m;
        if (PeekMessageA(&m, hwnd, 0, 0, PM_REMOVE)) {
            // A stop message is taken from the queue but not dispatched, so a WM_CLOSE found here
            // never reaches the procedure; the one sent at the end takes its place.
            if (m.message == WM_CLOSE || m.message == WM_QUIT || m.message == WM_DESTROY ||
                m.message == WM_TIMER)
                break;
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        // A dispatched message may have destroyed the window. Nothing more would arrive for it
        // then, and without this check the loop would spin forever.
        if (!IsWindow(hwnd)) break;
    }
    // Sent to a window that has gone, this reaches no procedure, so the quit test below counts no
    // close.
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
}

TEST_F(ScrnsaveTest, QuitRequestDestroysTheSaverWindowAndEndsWithZero) {
    // The manual clock moves on with each peek, so the 60 ms timer comes due without real waiting.
    // With a clock that stands still it would never fire.
    TestSetClockStepPerPeek(1);
    HWND seen = nullptr;
    before = [&](HWND hwnd, UINT message, WPARAM, LPARAM) {
        if (message == WM_CREATE) {
            seen = hwnd;
            // Timer 1 is the one that RunNestedLoop stops.
            SetTimer(hwnd, 1, 60, nullptr);
        } else if (message == WM_TIMER) {
            TestInjectQuit(); // as SIGTERM arrives while the frame loop runs
            RunNestedLoop(hwnd);
        }
    };
    EXPECT_EQ(Run({"/s"}), 0);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(Count(WM_DESTROY), 1u);
    EXPECT_EQ(Count(WM_CLOSE), 0u); // the window went without a close
    for (UINT m : received) EXPECT_LT(m, UINT(WM_APP)) << "a library message reached the saver";
}

TEST_F(ScrnsaveTest, QuitRequestWithoutSaverWindowPostsQuit) {
    // With no saver window to destroy, the request becomes a plain WM_QUIT, for which GetMessageA
    // returns 0.
    TestInjectQuit();
    MSG m;
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), 0);
}

TEST_F(ScrnsaveTest, InputDuringTheNestedLoopEndsTheRunWithZero) {
    TestSetClockStepPerPeek(1);
    before = [&](HWND hwnd, UINT message, WPARAM, LPARAM) {
        if (message == WM_CREATE) {
            SetTimer(hwnd, 1, 60, nullptr);
        } else if (message == WM_TIMER) {
            // The first move sets the reference at (10,10) and the second lies 10 pixels from it,
            // over the limit, so the library posts a WM_CLOSE while the nested loop is pumping.
            TestInjectMouseMove(hwnd, 10, 10);
            TestInjectMouseMove(hwnd, 20, 10);
            RunNestedLoop(hwnd);
        }
    };
    EXPECT_EQ(Run({"/s"}), 0);
    EXPECT_EQ(Count(WM_CLOSE), 1u); // the loop's own; the posted one it took from the queue
    EXPECT_EQ(Count(WM_DESTROY), 1u);
}

} // namespace
