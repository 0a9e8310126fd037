// The configuration dialog and the About box, driven as a person would through injected
// input: each step of a script runs from inside the dialogs' own loops at a thread timer's
// tick, with the manual clock moving on at every message check.
#include "platform/registry.h"
#include "saver/Dialogs.h"
#include "saver/Settings.h"
#include "tests/engine/DirectorTest.h"
#include "tests/saver/OptionsDialog.h"
#include "tests/saver/SaverTest.h"
#include "tests/support/DialogScript.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using Step = DialogScript::Step;

class DialogTest : public SaverTest {
protected:
    void SetUp() override {
        SaverTest::SetUp();
        TestSetClockStepPerPeek(1);
        SetSettingsKey(nullptr, kSettingsKeyPath);
    }

    // Opens the configuration dialog and runs the script in it; answers the dialog's result.
    static INT_PTR Run(std::vector<Step> script) { return options_dialog::Run(std::move(script)); }

    static HWND Options() { return options_dialog::Options(); }
    static HWND About() { return options_dialog::About(); }
    static HWND Item(int id) { return GetDlgItem(Options(), id); }

    static void Click(HWND hwnd, int32_t x, int32_t y) { TestInjectClick(hwnd, x, y, 0); }
    static void ClickCentre(HWND hwnd) {
        RECT r{};
        GetClientRect(hwnd, &r);
        Click(hwnd, r.right / 2, r.bottom / 2);
    }
    static void ClickUpperArrow(HWND spin) {
        RECT r{};
        GetClientRect(spin, &r);
        Click(spin, r.right / 2, 1);
    }
    static void Type(HWND hwnd, const std::string& keys) {
        for (char c : keys) TestInjectKey(hwnd, UINT(c));
    }
    // Replaces the edit's text as a person would: click at its end, erase, type.
    static void Retype(int id, const std::string& digits) {
        HWND edit = Item(id);
        RECT r{};
        GetClientRect(edit, &r);
        Click(edit, r.right - 1, r.bottom / 2);
        DialogScript::Then([edit, digits] { Type(edit, std::string(4, char(VK_BACK)) + digits); });
    }
    static std::string Text(int id) {
        char text[64] = {};
        GetDlgItemTextA(Options(), id, text, sizeof text);
        return text;
    }
    static void Store(int32_t speed, int32_t count1, int32_t count2) {
        WriteSetting(kSpeedValue, speed);
        WriteSetting(kSprite1CountValue, count1);
        WriteSetting(kSprite2CountValue, count2);
    }
    static void ExpectStored(int32_t speed, int32_t count1, int32_t count2) {
        EXPECT_EQ(ReadSetting(kSpeedValue, -1), speed);
        EXPECT_EQ(ReadSetting(kSprite1CountValue, -1), count1);
        EXPECT_EQ(ReadSetting(kSprite2CountValue, -1), count2);
    }

    void TearDown() override {
        EXPECT_FALSE(DialogScript::Runaway()) << "the dialog did not close when the script ended";
        EXPECT_EQ(Options(), nullptr);
        // Everything the dialogs built is gone with them.
        EXPECT_EQ(gSampleDirector1, nullptr);
        EXPECT_EQ(gSampleSprite1, nullptr);
        EXPECT_EQ(gAboutDirector, nullptr);
        SaverTest::TearDown();
    }
};

TEST_F(DialogTest, OpensWithTheStoredSettingsAndItsPreviewAndSamples) {
    Store(42, 2, 3);
    std::vector<size_t> sampleInk;
    INT_PTR result = Run({[&] {
        EXPECT_EQ(Text(kCount1Edit), "2");
        EXPECT_EQ(Text(kCount2Edit), "3");
        EXPECT_EQ(GetScrollPos(Item(kSpeedBar), SB_CTL), 42);
        EXPECT_EQ(gSpeed, 42);
        EXPECT_EQ(gSceneWindow, Item(kPreviewControl));
        EXPECT_FALSE(gStopped); // the preview's loop runs
        EXPECT_EQ(OccupiedSlots(), 4);
        for (int id : {kSample1Control, kSample2Control}) {
            RECT r{};
            GetClientRect(Item(id), &r);
            EXPECT_EQ(r.right, 98); // the 90 by 90 picture and 8 pixels
            EXPECT_EQ(r.bottom, 98);
            int32_t w = 0, h = 0;
            size_t ink = 0;
            for (uint8_t p : TestWindowPixels(Item(id), &w, &h)) ink += p != 0;
            sampleInk.push_back(ink);
        }
        SendMessageA(Item(IDCANCEL), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageA(Item(IDCANCEL), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }});
    EXPECT_EQ(result, 1);
    ASSERT_EQ(sampleInk.size(), 2u);
    EXPECT_GT(sampleInk[0], 500u); // each sample shows its sprite
    EXPECT_GT(sampleInk[1], 500u);
    ExpectStored(42, 2, 3);
    EXPECT_TRUE(gStopped);
}

struct CountCase {
    const char* name;
    int32_t stored1, stored2;
    int edit;
    const char* typed;
    const char* shown1;
    const char* shown2;
};

TEST_F(DialogTest, TypedCountsAreHeldToTheirBoundsWhenTheEditLosesTheFocus) {
    const CountCase cases[] = {
        {"9 in the first shows 5", 1, 7, kCount1Edit, "9", "5", "7"},
        {"the sum 12 is allowed", 5, 0, kCount2Edit, "7", "5", "7"},
        {"the first is kept, the second gives way", 0, 12, kCount1Edit, "3", "3", "9"},
        {"the second is kept, the first gives way", 5, 2, kCount2Edit, "10", "2", "10"},
        {"13 in the second shows 12", 0, 0, kCount2Edit, "13", "0", "12"},
        {"nothing readable is 0", 3, 3, kCount1Edit, "", "0", "3"},
    };
    for (const CountCase& c : cases) {
        Store(60, c.stored1, c.stored2);
        Run({[&] { Retype(c.edit, c.typed); },
             [&] { ClickCentre(Item(c.edit == kCount1Edit ? kCount2Edit : kCount1Edit)); },
             [&] {
                 EXPECT_EQ(Text(kCount1Edit), c.shown1) << c.name;
                 EXPECT_EQ(Text(kCount2Edit), c.shown2) << c.name;
                 EXPECT_EQ(gSprite1Count, std::stoi(c.shown1)) << c.name;
                 TestInjectKey(Options(), VK_ESCAPE);
             }});
        ExpectStored(60, c.stored1, c.stored2); // Escape saves nothing
    }
}

// OK stores the count the edit shows, however it is taken: while the edit still has the focus
// or after the focus has left it.
TEST_F(DialogTest, OkStoresTheTypedCountByEveryWayOfTakingIt) {
    struct Way {
        const char* name;
        std::vector<Step> steps;
    };
    const Way ways[] = {
        {"Enter in the edit", {[] { TestInjectKey(GetFocus(), VK_RETURN); }}},
        {"OK sent while the edit has the focus",
         {[] { SendMessageA(Options(), WM_COMMAND, IDOK, 0); }}},
        {"Tab, then Enter",
         {[] { TestInjectKey(GetFocus(), VK_TAB); }, [] { TestInjectKey(GetFocus(), VK_RETURN); }}},
        {"a click on OK", {[] { ClickCentre(Item(IDOK)); }}},
    };
    const CountCase cases[] = {
        {"2 in the first", 1, 1, kCount1Edit, "2", "2", "1"},
        {"9 in the first is held to 5", 1, 7, kCount1Edit, "9", "5", "7"},
        {"the second is kept, the first gives way", 5, 2, kCount2Edit, "10", "2", "10"},
    };
    for (const Way& way : ways) {
        for (const CountCase& c : cases) {
            Store(60, c.stored1, c.stored2);
            std::vector<Step> script = {[&] { Retype(c.edit, c.typed); },
                                        [&] { EXPECT_EQ(GetFocus(), Item(c.edit)) << c.name; }};
            script.insert(script.end(), way.steps.begin(), way.steps.end());
            Run(script);
            SCOPED_TRACE(std::string(way.name) + ": " + c.name);
            ExpectStored(60, std::stoi(c.shown1), std::stoi(c.shown2));
        }
    }
}

// While the preview runs, Tab and Shift+Tab move the focus one stop at a time.
TEST_F(DialogTest, TabMovesTheFocusOneStopAtATimeWhileThePreviewRuns) {
    auto tab = [](bool back) {
        if (back) TestInjectKeyDown(Options(), VK_SHIFT);
        TestInjectKey(GetFocus(), VK_TAB);
        if (back) TestInjectKeyUp(Options(), VK_SHIFT);
    };
    Run({[] { SetFocus(Item(kCount1Edit)); }, [&] { tab(false); },
         [&] {
             EXPECT_EQ(GetFocus(), Item(kCount2Edit));
             tab(false);
         },
         [&] {
             EXPECT_EQ(GetFocus(), Item(IDOK));
             tab(true);
         },
         [&] {
             EXPECT_EQ(GetFocus(), Item(kCount2Edit));
             TestInjectKey(Options(), VK_ESCAPE);
         }});
}

TEST_F(DialogTest, TheSpinsStepTheCountsAndTheOtherGivesWay) {
    Store(60, 0, 12);
    Run({[] { Retype(kCount1Edit, "3"); }, [] { ClickCentre(Item(kCount2Edit)); },
         [] {
             EXPECT_EQ(Text(kCount1Edit), "3");
             EXPECT_EQ(Text(kCount2Edit), "9");
             ClickUpperArrow(Item(kCount2Spin));
         },
         [] {
             EXPECT_EQ(Text(kCount1Edit), "2");
             EXPECT_EQ(Text(kCount2Edit), "10");
             // The lower arrow, then the upper arrow again at the low end of the first spin.
             RECT r{};
             GetClientRect(Item(kCount1Spin), &r);
             Click(Item(kCount1Spin), r.right / 2, r.bottom - 2);
         },
         [] {
             EXPECT_EQ(Text(kCount1Edit), "1");
             ClickUpperArrow(Item(kCount1Spin));
         },
         [] { ClickUpperArrow(Item(kCount1Spin)); },
         [] {
             EXPECT_EQ(Text(kCount1Edit), "3");
             EXPECT_EQ(Text(kCount2Edit), "9");
             TestInjectKey(Options(), VK_RETURN);
         }});
    ExpectStored(60, 3, 9); // Enter saves like OK
}

TEST_F(DialogTest, ThePreviewIsRebuiltOnlyWhenItsEffectiveCountsChange) {
    struct Case {
        int32_t from, to;
        int rebuilds;
    };
    for (Case c : {Case{1, 5, 0}, Case{0, 1, 1}}) {
        Store(60, c.from, 0);
        Probe probe({0, 0, 1, 1}, -10);
        mDirector* before = nullptr;
        Run({[&] {
                 before = gDirector;
                 gDirector->AddRenderer(&probe);
                 Retype(kCount1Edit, std::to_string(c.to));
             },
             [] { TestInjectKey(Item(kCount1Edit), VK_TAB); },
             [&] {
                 EXPECT_EQ(gSprite1Count, c.to);
                 EXPECT_EQ(probe.detached, c.rebuilds) << c.from << " to " << c.to;
                 EXPECT_EQ(gPreviewCount1, (c.to + 4) / 5);
                 EXPECT_FALSE(gStopped); // the loop runs again on the new scene
                 if (gDirector == before) gDirector->RemoveRenderer(&probe);
                 TestInjectKey(Options(), VK_ESCAPE);
             }});
    }
}

TEST_F(DialogTest, TheSpeedMovesThePreviewAtOnceAndOnlyOkStoresIt) {
    Store(60, 1, 1);
    auto rightArrow = [] {
        RECT r{};
        GetClientRect(Item(kSpeedBar), &r);
        Click(Item(kSpeedBar), r.right - 2, r.bottom / 2);
    };
    Run({rightArrow,
         [&] {
             EXPECT_EQ(gDialogSpeed, 61);
             EXPECT_EQ(gSpeed, 61);
             EXPECT_EQ(GetScrollPos(Item(kSpeedBar), SB_CTL), 61);
             TestInjectKey(Item(kSpeedBar), VK_HOME); // the bar has the focus from the click
         },
         [] {
             EXPECT_EQ(gDialogSpeed, 10);
             EXPECT_EQ(gSpeed, 10);
             EXPECT_EQ(GetScrollPos(Item(kSpeedBar), SB_CTL), 10);
             TestInjectKey(Item(kSpeedBar), VK_END);
         },
         [] {
             EXPECT_EQ(gSpeed, 100);
             EXPECT_EQ(GetScrollPos(Item(kSpeedBar), SB_CTL), 100);
             // A click on the track left of the thumb pages by one.
             Click(Item(kSpeedBar), 20, 3);
         },
         [] {
             EXPECT_EQ(gSpeed, 99);
             ClickCentre(Item(IDCANCEL));
         }});
    ExpectStored(60, 1, 1);

    // The new speed survives a rebuild of the preview and is stored by OK.
    Run({rightArrow, [] { Retype(kCount1Edit, "0"); }, [] { ClickCentre(Item(IDOK)); },
         [] { EXPECT_EQ(gSpeed, 61); }});
    ExpectStored(61, 0, 1);
}

TEST_F(DialogTest, TheSystemMenusCloseCancels) {
    Store(60, 1, 1);
    Run({[] { Retype(kCount1Edit, "4"); },
         [] { PostMessageA(Options(), WM_SYSCOMMAND, SC_CLOSE, 0); }});
    ExpectStored(60, 1, 1);
}

TEST_F(DialogTest, TheAboutBoxTakesTheDialogsColourAndClosesAndOpensAgain) {
    Store(60, 1, 1);
    HWND firstAbout = nullptr;
    Run({[] {
             // Alt and the underlined letter open the menu; Enter takes its item.
             TestInjectKeyDown(Options(), VK_MENU);
             TestInjectKey(Options(), 'A');
             TestInjectKeyUp(Options(), VK_MENU);
         },
         [] { TestInjectKey(Options(), VK_RETURN); },
         [&] {
             firstAbout = About();
             ASSERT_NE(firstAbout, nullptr);
             EXPECT_FALSE(IsWindowEnabled(Options())); // modal over the options
             ASSERT_NE(gAboutDirector, nullptr);
             PALETTEENTRY entry{};
             GetPaletteEntries(gAboutDirector->palette, kAboutBackgroundEntry, 1, &entry);
             EXPECT_EQ(entry.peRed, 192);
             EXPECT_EQ(entry.peGreen, 192);
             EXPECT_EQ(entry.peBlue, 192);
             // The picture's corner shows the face colour, not black.
             int32_t w = 0, h = 0;
             std::vector<uint8_t> pixels = TestWindowPixels(gAboutPicture, &w, &h);
             EXPECT_EQ(w, 100);
             ASSERT_FALSE(pixels.empty());
             PALETTEENTRY system[256];
             TestSystemPalette(system);
             EXPECT_EQ(system[pixels[0]].peRed, 192);
             TestInjectKey(About(), VK_ESCAPE);
         },
         [] {
             EXPECT_EQ(About(), nullptr);
             EXPECT_EQ(gAboutDirector, nullptr);
             EXPECT_EQ(gAboutSprite, nullptr);
             EXPECT_TRUE(IsWindowEnabled(Options()));
             EXPECT_EQ(GetFocus(), Item(kCount1Edit)); // back where it was
             // The menu by the mouse this time: its title along the top, then its item below.
             Click(Options(), 12, 6);
         },
         [] { Click(Options(), 30, 31); },
         [] { ClickCentre(About() ? GetDlgItem(About(), IDOK) : nullptr); },
         [] {
             EXPECT_EQ(About(), nullptr);
             EXPECT_EQ(gAboutDirector, nullptr);
             TestInjectKey(Options(), VK_ESCAPE);
         }});
    EXPECT_NE(firstAbout, nullptr);
}

} // namespace

namespace {

// Every single failed allocation while the dialog opens: it still opens (with less in it),
// runs, and closes cleanly, leaving no block behind.
TEST_F(DialogTest, EachFailedAllocationWhileOpeningStillClosesCleanly) {
    Store(60, 2, 4);
    const size_t baseline = TestLiveGlobalBlocks();
    for (int n = 1; n <= 80; n++) {
        TestFailAllocation(n);
        INT_PTR result = Run({[] { ClickCentre(Item(IDCANCEL)); }});
        TestFailAllocation(0);
        EXPECT_EQ(result, 1) << "allocation " << n;
        EXPECT_EQ(Options(), nullptr) << "allocation " << n;
        EXPECT_EQ(TestLiveGlobalBlocks(), baseline) << "allocation " << n;
        EXPECT_EQ(gSampleDirector1, nullptr);
        EXPECT_EQ(gSampleDirector2, nullptr);
        EXPECT_EQ(gDirector == nullptr || gStopped, true);
        TestClearMessageBoxes();
        if (HasFailure()) return;
    }
    ExpectStored(60, 2, 4);
}

} // namespace

namespace {

// A request to end the program (a signal) while the dialog or the About box runs ends both,
// frees all they built, and stays for the loop outside.
TEST_F(DialogTest, ARequestToEndClosesTheDialogsAndLeavesNothing) {
    Store(60, 2, 4);
    const size_t baseline = TestLiveGlobalBlocks();
    for (bool inAbout : {false, true}) {
        std::vector<Step> script;
        if (inAbout)
            script.push_back([] { PostMessageA(Options(), WM_COMMAND, kAboutCommand, 0); });
        script.push_back([inAbout] {
            EXPECT_EQ(About() != nullptr, inAbout);
            TestInjectQuit();
        });
        EXPECT_EQ(Run(script), -1);
        EXPECT_EQ(Options(), nullptr);
        EXPECT_EQ(About(), nullptr);
        EXPECT_EQ(gAboutDirector, nullptr);
        EXPECT_EQ(TestLiveGlobalBlocks(), baseline) << (inAbout ? "About box" : "options");
        MSG msg;
        EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    }
    ExpectStored(60, 2, 4);
}

// Ended before its first timer message (the live preview built, no frame run yet): the preview,
// the samples and their stages all go with the dialog.
INT_PTR CALLBACK EndedAtOnce(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = ScreenSaverConfigureDialog(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        EXPECT_NE(gDirector, nullptr);
        EXPECT_NE(gSampleDirector1, nullptr);
        EXPECT_TRUE(gStopped);
        TestInjectQuit();
    }
    if (message == WM_TIMER) ADD_FAILURE() << "the dialog's timer came first";
    return result;
}

TEST_F(DialogTest, EndedBeforeItsFirstFrameTheDialogLeavesNothing) {
    Store(60, 2, 4);
    const size_t baseline = TestLiveGlobalBlocks();
    EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kOptionsDialog), nullptr,
                              EndedAtOnce, 0),
              -1);
    EXPECT_EQ(Options(), nullptr);
    EXPECT_EQ(gDirector, nullptr);
    EXPECT_EQ(OccupiedSlots(), 0);
    EXPECT_EQ(TestLiveGlobalBlocks(), baseline);
    EXPECT_TRUE(TestMessageBoxes().empty());
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

} // namespace
