// The screen saver with each of its global allocations failing in turn: the scene built, run
// and torn down; the saver run by the library in full screen and in preview; the configuration
// dialog opened with its live preview rebuilt, the About box opened and closed, and the dialog
// closed. Every run ends normally, gives back every block and tells only of memory.
#include "saver/Dialogs.h"
#include "saver/Settings.h"
#include "tests/robustness/AllocationSweep.h"
#include "tests/saver/OptionsDialog.h"
#include "tests/saver/SaverTest.h"
#include "tests/support/DialogScript.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the saver may tell when memory runs out: its stages and pictures, through the engine.
const std::vector<std::string> kMemoryReports = {"mBitmap|Out of memory",
                                                 "mImageFlic|Out of memory"};

class SaverSweepTest : public SaverTest {
protected:
    void SetUp() override {
        SaverTest::SetUp();
        TestSetClockStepPerPeek(1);
        SetSettingsKey(nullptr, kSettingsKeyPath);
    }
    void TearDown() override {
        DialogScript::Stop();
        SaverTest::TearDown();
    }

    // Frames each run animates: a few, or when soaking several turns of the animations.
    static int Frames() { return SoakWanted() ? 60 : 5; }

    static void Print(const char* name, const sweep::Result& r) {
        std::printf("[ sweep    ] %s: %d allocations, %d runs\n", name, r.allocations, r.runs);
    }
};

TEST_F(SaverSweepTest, SceneBuiltRunAndTornDown) {
    struct Case {
        const char* name;
        bool preview;
        int32_t count1, count2;
    } cases[] = {{"full screen scene", false, 5, 7}, {"preview scene", true, 1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = c.preview ? PreviewWindow(320, 240) : FullScreenWindow();
        sweep::Result r = sweep::Run([&](int failing) {
            BuildScene(window, c.count1, c.count2);
            gStopped = FALSE;
            for (int frame = 0; frame < Frames(); frame++) {
                TestAdvanceClock(60);
                AdvanceScene();
            }
            if (failing == 0) {
                EXPECT_EQ(OccupiedSlots(), c.preview ? 6 : 12);
            }
            TearDownScene();
            EXPECT_EQ(gDirector, nullptr);
            EXPECT_EQ(OccupiedSlots(), 0);
            std::vector<std::string> reports = TakeReports();
            if (failing == 0) {
                EXPECT_EQ(reports, std::vector<std::string>{});
            }
            sweep::ExpectReportsAmong(reports, kMemoryReports);
        });
        Print(c.name, r);
    }
}

// The saver run by the library: a probe on its stage presses a key after a few frames
// (preview: closes the window twice, as the display settings do).
class SaverRunSweepTest : public SaverSweepTest {
protected:
    static inline FrameProbe* probe = nullptr;
    static inline bool preview = false;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        LRESULT result = ScreenSaverProc(hwnd, message, wParam, lParam);
        if (message == WM_CREATE) {
            if (gDirector) {
                probe->Join();
            } else {
                End(hwnd); // no stage, no frame: the saver still ends as it should
            }
        }
        return result;
    }
    static void End(HWND hwnd) {
        if (preview) {
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
        } else {
            TestInjectKey(hwnd, 'K');
        }
    }
    static INT_PTR CALLBACK NoDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

    int Run(std::vector<std::string> args) {
        return RunSaverWith(std::move(args),
                            ScreenSaverCallbacks{Proc, NoDialog, RegisterDialogClasses});
    }
};

TEST_F(SaverRunSweepTest, FullScreenAndPreview) {
    for (bool inPreview : {false, true}) {
        preview = inPreview;
        const char* name = inPreview ? "saver in preview" : "saver in full screen";
        SCOPED_TRACE(name);
        HWND host = CreateWindowExA(0, "SceneTestWindow", "host", WS_POPUP | WS_VISIBLE, 20, 20,
                                    320, 240, nullptr, nullptr, nullptr, nullptr);
        sweep::Result r = sweep::Run([&](int failing) {
            ResetAppState();
            FrameProbe frames;
            probe = &frames;
            frames.onFrame = [](int frame) {
                if (frame == Frames()) End(gSceneWindow);
            };
            std::vector<std::string> args = {"/s"};
            if (inPreview) args = {"/p", std::to_string(reinterpret_cast<uintptr_t>(host))};
            EXPECT_EQ(Run(args), 0);
            EXPECT_EQ(gDirector, nullptr);
            EXPECT_EQ(OccupiedSlots(), 0);
            EXPECT_FALSE(IsWindow(hMainWindow));
            if (failing == 0) {
                EXPECT_GE(frames.frames.size(), size_t(Frames()));
            }
            std::vector<std::string> reports = TakeReports();
            if (failing == 0) {
                EXPECT_EQ(reports, std::vector<std::string>{});
            }
            sweep::ExpectReportsAmong(reports, kMemoryReports);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            }
        });
        Print(name, r);
        DestroyWindow(host);
    }
}

// The configuration dialog as a person uses it: it opens, the first count is raised (the live
// preview is rebuilt), the About box is opened and closed with OK, and Cancel closes the dialog.
class DialogSweepTest : public SaverSweepTest {
protected:
    using Step = DialogScript::Step;

    static HWND Options() { return options_dialog::Options(); }
    static HWND About() { return options_dialog::About(); }
    static void Command(HWND dialog, int id) {
        if (dialog) PostMessageA(dialog, WM_COMMAND, WPARAM(id), 0);
    }
    static void RaiseFirstCount() {
        HWND dialog = Options();
        HWND spin = GetDlgItem(dialog, kCount1Spin);
        if (dialog && spin)
            SendMessageA(dialog, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), LPARAM(spin));
    }

    static INT_PTR Run(std::vector<Step> script) { return options_dialog::Run(std::move(script)); }
};

TEST_F(DialogSweepTest, OpenedUsedWithItsAboutBoxAndClosed) {
    WriteSetting(kSpeedValue, 60);
    WriteSetting(kSprite1CountValue, 0);
    WriteSetting(kSprite2CountValue, 4);
    // Closed by the person (OK in the About box, then Cancel), or by a request to end the
    // program while the About box is open.
    for (bool ended : {false, true}) {
        const char* name = ended ? "configuration dialog ended from its About box"
                                 : "configuration dialog and About box";
        SCOPED_TRACE(name);
        sweep::Result r = sweep::Run(
            [&](int failing) {
                bool aboutSeen = false;
                std::vector<Step> script = {[] { RaiseFirstCount(); },
                                            [] { Command(Options(), kAboutCommand); },
                                            [&aboutSeen] { aboutSeen = About() != nullptr; }};
                if (ended) {
                    script.push_back([] { TestInjectQuit(); });
                } else {
                    script.push_back([] { Command(About(), IDOK); });
                    script.push_back([] { Command(Options(), IDCANCEL); });
                }
                EXPECT_EQ(Run(script), ended ? -1 : 1);
                MSG msg;
                EXPECT_EQ(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE), BOOL(ended));
                EXPECT_FALSE(DialogScript::Runaway());
                EXPECT_EQ(Options(), nullptr);
                EXPECT_EQ(About(), nullptr);
                EXPECT_EQ(gDirector, nullptr);
                EXPECT_EQ(OccupiedSlots(), 0);
                EXPECT_EQ(gSampleDirector1, nullptr);
                EXPECT_EQ(gSampleDirector2, nullptr);
                EXPECT_EQ(gSampleSprite1, nullptr);
                EXPECT_EQ(gSampleSprite2, nullptr);
                EXPECT_EQ(gAboutDirector, nullptr);
                EXPECT_EQ(gAboutSprite, nullptr);
                EXPECT_TRUE(aboutSeen); // the box opens, with its picture or without
                std::vector<std::string> reports = TakeReports();
                if (failing == 0) {
                    EXPECT_EQ(gSprite1Count, 1);
                    EXPECT_EQ(reports, std::vector<std::string>{});
                }
                sweep::ExpectReportsAmong(reports, kMemoryReports);
            },
            150);
        Print(name, r);
    }
}

} // namespace
