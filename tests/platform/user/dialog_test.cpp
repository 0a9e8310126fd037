// The dialog manager and its controls through injected input: templates, WM_INITDIALOG and
// the focus, Enter, Escape and WM_CLOSE, the owner disabled while a dialog runs and a dialog
// nested in another, edits, scroll bars, spins, drawing, and icon pictures from hostile bytes.
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/user/dialog/icon.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PlatformTest.h"

#include <string>
#include <vector>

namespace {

// Each dialog test hands Run a list of steps, which are called while DialogBoxParamA is busy
// inside its own message loop. A step injects keys and clicks or sends messages, and a later step
// checks what came of them. Proc, the dialog procedure, stores commands and scroll messages in the
// static notes, which a test reads during or after the run. A script has to end its dialog, by
// EndDialog or by a key that leads to it, since Run returns only then. The icon test at the end
// stands apart and calls the parser directly.
constexpr int kNumber = 10, kText = 11, kBar = 20, kSpin = 21, kNested = 99;

// The order matters. The first entry with WS_TABSTOP, kNumber, gets the first focus, and
// UDS_AUTOBUDDY makes the spin adopt the control just before it, kText. The inner template points
// at entry 5, the OK button, so an entry added or moved before that one changes the nested dialog
// too.
const DLGITEMTEMPLATEA kItems[] = {
    {"Static", "Count", SS_LEFT, 0, 4, 4, 40, 8, 0xFFFF},
    {"Edit", "", ES_NUMBER | ES_RIGHT | WS_BORDER | WS_TABSTOP, 0, 50, 4, 40, 12, kNumber},
    {"Edit", "", WS_BORDER | WS_TABSTOP, 0, 50, 20, 40, 12, kText},
    {UPDOWN_CLASSA, "", UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 0, 90, 20, 9, 12, kSpin},
    {"ScrollBar", "", SBS_HORZ | WS_TABSTOP, 0, 4, 40, 120, 10, kBar},
    {"Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 10, 60, 50, 14, IDOK},
    {"Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 70, 60, 50, 14, IDCANCEL},
};
// The template holds a pointer to kItems and not the items themselves, so the array has to outlive
// every dialog made from it. The item count is computed from the array and follows it when it
// grows.
const DLGTEMPLATEA kTemplate{DLGTEMPLATE_SIGNATURE,
                             WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                             0,
                             140,
                             80,
                             "Test Dialog",
                             8,
                             "Sans",
                             0,
                             WORD(sizeof kItems / sizeof kItems[0]),
                             kItems};
const DLGTEMPLATEA kInnerTemplate{
    DLGTEMPLATE_SIGNATURE, WS_CAPTION, 0, 80, 40, "Inner", 8, "Sans", 0, 1, kItems + 5};

// One record serves two kinds of message, so the meaning of id and code depends on message. Filter
// with NotesOf before reading them.
struct Note {
    UINT message;
    int id;   // WM_COMMAND: the control's id; scrolling: the code
    int code; // WM_COMMAND: the notification; scrolling: the position
};

class DialogManagerTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The repeat test needs time to pass while a dialog waits for messages, and this has to be
        // set before the dialog starts.
        TestSetClockStepPerPeek(1);
        TestAddResource(nullptr, RT_DIALOG, MAKEINTRESOURCEA(300), &kTemplate, sizeof kTemplate);
        TestAddResource(nullptr, RT_DIALOG, MAKEINTRESOURCEA(301), &kInnerTemplate,
                        sizeof kInnerTemplate);
        // The notes are static because a dialog procedure has no fixture object to reach, so they
        // would carry over from one test to the next if not cleared here.
        notes.clear();
        focusAtInit = nullptr;
    }

    static inline std::vector<Note> notes;
    static inline HWND focusAtInit = nullptr;
    static inline bool outerEnabledInside = true;

    // Answers WM_INITDIALOG with TRUE, which leaves the first focus to the dialog manager. A
    // command is noted before it is acted on, so the one that ends the dialog is in the notes as
    // well. The controls' own notifications also arrive as WM_COMMAND, but their ids start at 10
    // and so never match IDOK or IDCANCEL.
    static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
        switch (message) {
        case WM_INITDIALOG:
            // The middle of the range puts the thumb away from both ends of the track, which the
            // clicks and the drag in the scroll bar test rely on.
            SetScrollRange(GetDlgItem(dialog, kBar), SB_CTL, 0, 100, FALSE);
            SetScrollPos(GetDlgItem(dialog, kBar), SB_CTL, 50, FALSE);
            return TRUE;
        case WM_COMMAND:
            notes.push_back({message, LOWORD(wParam), HIWORD(wParam)});
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
                EndDialog(dialog, LOWORD(wParam));
            // This call returns only when the inner dialog has ended. Until then the outer
            // procedure stays on the stack and messages are taken by the inner loop.
            if (LOWORD(wParam) == kNested) {
                DialogBoxParamA(nullptr, MAKEINTRESOURCEA(301), dialog, InnerProc, 0);
            }
            return TRUE;
        case WM_HSCROLL:
        case WM_VSCROLL:
            // The high word carries a position only for the two thumb codes, so tests read code
            // only for those.
            notes.push_back({message, LOWORD(wParam), HIWORD(wParam)});
            return TRUE;
        default:
            return FALSE;
        }
    }
    // Any command ends the inner dialog, and none is noted, so the notes hold the outer dialog's
    // messages alone.
    static INT_PTR CALLBACK InnerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_COMMAND) EndDialog(dialog, LOWORD(wParam));
        return message == WM_INITDIALOG || message == WM_COMMAND;
    }

    // Looks the dialog up by its caption each time, so it gives null when none is open. The inner
    // dialog has another caption and is never found here.
    static HWND Dialog() { return FindWindowA(nullptr, "Test Dialog"); }
    static HWND Item(int id) { return GetDlgItem(Dialog(), id); }

    // Starts the script first, because DialogBoxParamA blocks until the dialog ends, and returns
    // what EndDialog was given. The second function handed to Start is the way out for a script
    // that does not finish: it ends the inner dialog before the outer one, whose procedure is
    // waiting for it. Its result, -2, differs from the -1 of a failed template and from the button
    // ids.
    static INT_PTR Run(std::vector<DialogScript::Step> script, HWND owner = nullptr) {
        DialogScript::Start(std::move(script), [] {
            if (HWND d = FindWindowA(nullptr, "Inner")) EndDialog(d, -2);
            if (HWND d = Dialog()) EndDialog(d, -2);
        });
        INT_PTR result = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(300), owner, Proc, 0);
        DialogScript::Stop();
        EXPECT_FALSE(DialogScript::Runaway());
        return result;
    }

    static std::vector<Note> NotesOf(UINT message) {
        std::vector<Note> out;
        for (const Note& n : notes)
            if (n.message == message) out.push_back(n);
        return out;
    }
    // Texts over 63 characters would be cut to fit the buffer. The longest a test can type is 41,
    // an x and forty more letters.
    static std::string Text(int id) {
        char text[64] = {};
        GetDlgItemTextA(Dialog(), id, text, sizeof text);
        return text;
    }
};

TEST_F(DialogManagerTest, MissingOrDamagedTemplatesFail) {
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(999), nullptr, Proc, 0), -1);
    // Only the signature differs from the good template, so the refusal can come from nothing
    // else. The third resource is instead shorter than a template header.
    DLGTEMPLATEA damaged = kTemplate;
    damaged.signature = 0;
    TestAddResource(nullptr, RT_DIALOG, MAKEINTRESOURCEA(998), &damaged, sizeof damaged);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(998), nullptr, Proc, 0), -1);
    TestAddResource(nullptr, RT_DIALOG, MAKEINTRESOURCEA(997), "short", 5);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(997), nullptr, Proc, 0), -1);
}

TEST_F(DialogManagerTest, OwnerIsDisabledWhileItRunsAndTheKeysEndIt) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Owner";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND owner = CreateWindowExA(0, "Owner", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300,
                                 nullptr, nullptr, nullptr, nullptr);
    bool disabledInside = false;
    EXPECT_EQ(Run({[&] {
                      // Checked from inside the dialog's loop, the only time at which the owner is
                      // disabled. The result is kept in a local because the owner is enabled again
                      // by the time Run returns.
                      disabledInside = !IsWindowEnabled(owner);
                      EXPECT_EQ(GetActiveWindow(), Dialog());
                      EXPECT_EQ(GetParent(Dialog()), owner);
                      // Keys the display still gives to the owner reach the dialog.
                      TestInjectKey(owner, VK_ESCAPE);
                  }},
                  owner),
              IDCANCEL);
    EXPECT_TRUE(disabledInside);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(Dialog(), nullptr);
    // Enter is the default button, WM_CLOSE is Cancel.
    EXPECT_EQ(Run({[] { TestInjectKey(Dialog(), VK_RETURN); }}), IDOK);
    // The close command is posted as the title bar's menu would issue it. It turns into WM_CLOSE,
    // then into a command with IDCANCEL, on which Proc ends the dialog.
    EXPECT_EQ(Run({[] { PostMessageA(Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0); }}), IDCANCEL);
}

TEST_F(DialogManagerTest, EditsTakeDigitsAndTabMovesTheFocusTellingTheParent) {
    Run({[] {
             EXPECT_EQ(GetFocus(), Item(kNumber)); // the first tab stop
             // The letter is dropped by ES_NUMBER, so the text grows 1, 12, 123 and the backspace
             // leaves 12. Injected keys are handled after the step returns, which is why the text
             // is checked in the next one.
             TestInjectKey(Item(kNumber), '1');
             TestInjectKey(Item(kNumber), 'A');
             TestInjectKey(Item(kNumber), '2');
             TestInjectKey(Item(kNumber), '3');
             TestInjectKey(Item(kNumber), VK_BACK);
         },
         [] {
             EXPECT_EQ(Text(kNumber), "12");
             TestInjectKey(Item(kNumber), VK_TAB);
         },
         [] {
             EXPECT_EQ(GetFocus(), Item(kText));
             // The edit left tells so before the next one tells it has the focus.
             std::vector<Note> commands = NotesOf(WM_COMMAND);
             ASSERT_GE(commands.size(), 2u);
             EXPECT_EQ(commands[commands.size() - 2].id, kNumber);
             EXPECT_EQ(commands[commands.size() - 2].code, EN_KILLFOCUS);
             EXPECT_EQ(commands.back().id, kText);
             EXPECT_EQ(commands.back().code, EN_SETFOCUS);
             SetDlgItemTextA(Dialog(), kText, "hello");
             // A click at the left, a drag to the right: a selection.
             SendMessageA(Item(kText), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 5));
             SendMessageA(Item(kText), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 5));
             SendMessageA(Item(kText), WM_LBUTTONUP, 0, MAKELPARAM(200, 5));
             // Both start at 9, a value neither check accepts, so an EM_GETSEL that wrote nothing
             // would fail.
             DWORD from = 9, to = 9;
             SendMessageA(Item(kText), EM_GETSEL, WPARAM(&from), LPARAM(&to));
             EXPECT_EQ(from, 0u);
             EXPECT_EQ(to, 5u);
             TestInjectKey(Item(kText), 'X'); // typing replaces the selection
         },
         [] {
             EXPECT_EQ(Text(kText), "x");
             // Without ES_AUTOHSCROLL the text stops where the control ends.
             for (int i = 0; i < 40; i++) TestInjectKey(Item(kText), 'W');
         },
         [] {
             RECT r{};
             GetClientRect(Item(kText), &r);
             std::string t = Text(kText);
             EXPECT_GT(t.size(), 2u);
             EXPECT_LT(t.size(), 41u);
             // The size less one leaves out the x and counts the letters just typed. Even at a
             // narrow 4 pixels each they have to fit in the control's width.
             EXPECT_LT(int32_t(t.size() - 1) * 4, r.right); // some letters, not all 40
             SetDlgItemTextA(Dialog(), kText, "x");
             // Shift has to be down before Tab and up only after it, or the focus would move
             // forward.
             TestInjectKeyDown(Item(kText), VK_SHIFT);
             TestInjectKey(Item(kText), VK_TAB);
             TestInjectKeyUp(Item(kText), VK_SHIFT);
         },
         [] {
             EXPECT_EQ(GetFocus(), Item(kNumber)); // Shift+Tab goes back, selecting all
             DWORD from = 9, to = 9;
             SendMessageA(Item(kNumber), EM_GETSEL, WPARAM(&from), LPARAM(&to));
             EXPECT_EQ(from, 0u);
             EXPECT_EQ(to, 2u);
             EndDialog(Dialog(), 0);
         }});
}

TEST_F(DialogManagerTest, ScrollBarsReportArrowsTrackThumbAndKeys) {
    Run({[] {
             RECT r{};
             GetClientRect(Item(kBar), &r);
             TestInjectClick(Item(kBar), 2, r.bottom / 2, 0);           // left arrow
             TestInjectClick(Item(kBar), r.right - 2, r.bottom / 2, 0); // right arrow
             // The arrows are taken as squares as wide as the bar is high, so 3 pixels inward from
             // an arrow is track. Proc does not move the thumb when told of a scroll, so it stays
             // at 50 and neither click lands on it.
             TestInjectClick(Item(kBar), r.right - r.bottom - 3, 2, 0); // track, right
             TestInjectClick(Item(kBar), r.bottom + 3, 2, 0);           // track, left
         },
         [] {
             // The thumb (at 50 of 0..100, in the middle) dragged to the right.
             RECT r{};
             GetClientRect(Item(kBar), &r);
             HWND bar = Item(kBar);
             SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right / 2, 2));
             SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.right / 2 + 30, 2));
             SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2 + 30, 2));
             TestInjectKey(bar, VK_HOME);
             TestInjectKey(bar, VK_END);
         },
         [] { EndDialog(Dialog(), 0); }});
    std::vector<Note> s = NotesOf(WM_HSCROLL);
    std::vector<int> codes;
    for (const Note& n : s) codes.push_back(n.id);
    // Four clicks give two codes each, the drag gives three and the two keys two each, 15 in all.
    // The guard keeps the indexing below within bounds, and the last comparison fixes the exact
    // number.
    ASSERT_GE(codes.size(), 14u);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 8),
              (std::vector<int>{SB_LINELEFT, SB_ENDSCROLL, SB_LINERIGHT, SB_ENDSCROLL, SB_PAGERIGHT,
                                SB_ENDSCROLL, SB_PAGELEFT, SB_ENDSCROLL}));
    EXPECT_EQ(codes[8], SB_THUMBTRACK);
    EXPECT_GT(s[8].code, 50);
    EXPECT_EQ(codes[9], SB_THUMBPOSITION);
    // Letting go reports the place last reported while dragging, so a program that ignores the
    // tracking still ends up at the right position.
    EXPECT_EQ(s[9].code, s[8].code);
    EXPECT_EQ(std::vector<int>(codes.begin() + 10, codes.end()),
              (std::vector<int>{SB_ENDSCROLL, SB_LEFT, SB_ENDSCROLL, SB_RIGHT, SB_ENDSCROLL}));
}

TEST_F(DialogManagerTest, SpinsReportEveryClickSmallerAboveLargerBelowAlsoAtTheEnds) {
    Run({[] {
             HWND spin = Item(kSpin);
             EXPECT_EQ(HWND(SendMessageA(spin, UDM_GETBUDDY, 0, 0)), Item(kText));
             // The buddy gave up the spin's width; the spin covers its right end.
             RECT buddy{}, arrows{};
             GetWindowRect(Item(kText), &buddy);
             GetWindowRect(spin, &arrows);
             EXPECT_LT(arrows.left, buddy.right + 3);
             RECT r{};
             GetClientRect(spin, &r);
             TestInjectClick(spin, 2, 1, 0);            // upper, at the low end: 0 again
             TestInjectClick(spin, 2, r.bottom - 2, 0); // lower: 1
             TestInjectClick(spin, 2, r.bottom - 2, 0); // lower: 2
             TestInjectClick(spin, 2, 1, 0);            // upper: 1
         },
         [] { EndDialog(Dialog(), 0); }});
    std::vector<int> positions;
    // Only the codes that carry a position are kept. The first 0 shows that a click which cannot
    // move the value is still reported.
    for (const Note& n : NotesOf(WM_VSCROLL))
        if (n.id == SB_THUMBPOSITION) positions.push_back(n.code);
    EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 1}));
}

TEST_F(DialogManagerTest, HeldArrowsRepeatUntilLetGo) {
    // Presses without releasing, which the click helper cannot do. The empty steps that follow
    // only let time pass while the arrow is held.
    auto press = [](int id, int32_t x, int32_t y) {
        SendMessageA(Item(id), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    };
    auto release = [](int id) { SendMessageA(Item(id), WM_LBUTTONUP, 0, 0); };
    Run({[&] {
             RECT r{};
             GetClientRect(Item(kSpin), &r);
             press(kSpin, 2, r.bottom - 2);
         },
         [] {}, [] {}, [] {}, [] {}, [] {}, // 600 ms held
         [&] {
             release(kSpin);
             RECT r{};
             GetClientRect(Item(kBar), &r);
             press(kBar, r.right - 2, r.bottom / 2);
         },
         [] {}, [] {}, [] {}, [] {}, [] {}, [&] { release(kBar); }, [] {},
         [] { EndDialog(Dialog(), 0); }});
    std::vector<int> positions;
    for (const Note& n : NotesOf(WM_VSCROLL))
        if (n.id == SB_THUMBPOSITION) positions.push_back(n.code);
    ASSERT_GE(positions.size(), 3u); // the click and repeats after the first pause
    // The press takes the spin from 0 to 1 and each repeat adds one, so the positions run 1, 2, 3
    // with no gap or double.
    for (size_t i = 0; i < positions.size(); i++) EXPECT_EQ(positions[i], int(i) + 1);
    size_t lines = 0;
    for (const Note& n : NotesOf(WM_HSCROLL)) lines += n.id == SB_LINERIGHT;
    EXPECT_GE(lines, 3u);
    EXPECT_LE(lines, 20u); // and they stop when let go
}

TEST_F(DialogManagerTest, ANestedDialogDisablesTheOuterOne) {
    // Starts as true, so the last check fails if the step that reads the real state never ran.
    outerEnabledInside = true;
    // Posted and not sent: a sent command would open the inner dialog inside this step, which
    // could not return before that dialog ended. The next step then runs in the inner loop.
    EXPECT_EQ(Run({[] { PostMessageA(Dialog(), WM_COMMAND, kNested, 0); },
                   [] {
                       outerEnabledInside = IsWindowEnabled(Dialog());
                       TestInjectKey(FindWindowA(nullptr, "Inner"), VK_ESCAPE);
                   },
                   [] {
                       EXPECT_EQ(FindWindowA(nullptr, "Inner"), nullptr);
                       EXPECT_TRUE(IsWindowEnabled(Dialog()));
                       TestInjectKey(Dialog(), VK_ESCAPE);
                   }}),
              IDCANCEL);
    EXPECT_FALSE(outerEnabledInside);
}

TEST_F(DialogManagerTest, ControlsDrawInStaticColoursWithTheirTextInside) {
    Run({[] {
        int32_t w = 0, h = 0;
        std::vector<uint8_t> face = TestWindowPixels(Dialog(), &w, &h);
        ASSERT_FALSE(face.empty());
        EXPECT_EQ(face[0], 7);
        std::vector<uint8_t> button = TestWindowPixels(Item(IDOK), &w, &h);
        size_t ink = 0;
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++) {
                // The pixels are palette indexes stored row by row. Four values are allowed, and 0
                // is the one counted as text, away from the 4 pixels along each side, where the
                // edge may use it too.
                uint8_t p = button[size_t(y) * size_t(w) + size_t(x)];
                EXPECT_TRUE(p == 0 || p == 7 || p == 248 || p == 255) << int(p);
                // Text lies inside the edge.
                if (p == 0 && x > 3 && y > 3 && x < w - 4 && y < h - 4) ink++;
            }
        EXPECT_GT(ink, 10u);
        std::vector<uint8_t> edit = TestWindowPixels(Item(kText), &w, &h);
        // Halfway down and 3 pixels from the right is inside the border, and the field is still
        // empty, so the pixel shows its background.
        EXPECT_EQ(edit[size_t(h / 2) * size_t(w) + size_t(w - 3)], 255);
        EndDialog(Dialog(), 0);
    }});
}

TEST(IconTest, PicturesFromHostileBytesAreRefused) {
    using pyxle::platform::user::IconPixels;
    using pyxle::platform::user::ParseIcon;
    IconPixels icon;
    // The first line gives width and height, then comes one line per row with a letter per pixel.
    // Here k gives 0, w gives 255, R gives 249 and the dot gives -1, which lies outside the
    // palette's 0 to 255 and is why the pixels are 16-bit.
    const std::string good = "2 2\nk.\nwR\n";
    ASSERT_TRUE(ParseIcon(good.data(), good.size(), &icon));
    EXPECT_EQ(icon.pixels, (std::vector<int16_t>{0, -1, 255, 249}));
    // In turn: nothing at all, a missing second row, an unknown letter, a width of 65 with its row
    // complete, a zero size, a number too large for 32 bits, a missing height and a negative
    // width.
    for (const std::string& bad :
         {std::string(""), std::string("2 2\nk."), std::string("2 2\nkx\nww\n"),
          std::string("65 1\n") + std::string(65, 'k'), std::string("0 0\n"),
          std::string("99999999999 2\n"), std::string("2\n"), std::string("-1 2\nkk\n")}) {
        EXPECT_FALSE(ParseIcon(bad.data(), bad.size(), &icon)) << bad;
    }
    // A null pointer is refused even when the length claims there are bytes to read.
    EXPECT_FALSE(ParseIcon(nullptr, 4, &icon));
}

} // namespace
