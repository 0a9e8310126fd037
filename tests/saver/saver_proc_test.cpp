// The saver's procedure and frame loop through the screen-saver library and the headless
// backend: pacing, the messages that end the loop, closes refused and accepted, the preview's
// two closes, closes before the first frame, teardown, and a scene without a director.
#include "saver/Settings.h"
#include "tests/saver/SaverTest.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr WPARAM kMarker = 0x5157; // tells a test's own messages from the loop's

struct Received {
    UINT message;
    WPARAM wParam;
};

// The saver program for these tests: ScreenSaverProc, with a probe joining every scene it
// builds, a record of what it receives, and hooks before and after it. A hook before that
// answers true has handled the message: ScreenSaverProc does not see it.
class SaverProcTest : public SaverTest {
protected:
    using Hook = std::function<bool(HWND, UINT, WPARAM, LPARAM)>;
    using After = std::function<void(HWND, UINT, WPARAM, LPARAM)>;

    static inline std::vector<Received> received;
    static inline Hook before;
    static inline After after;
    static inline FrameProbe* probe = nullptr;

    static LRESULT CALLBACK TestSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        received.push_back({message, wParam});
        if (before && before(hwnd, message, wParam, lParam)) return 0;
        LRESULT result = ScreenSaverProc(hwnd, message, wParam, lParam);
        if (message == WM_CREATE && probe) probe->Join();
        if (after) after(hwnd, message, wParam, lParam);
        return result;
    }
    static INT_PTR CALLBACK NoDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

    void SetUp() override {
        SaverTest::SetUp();
        received.clear();
        before = nullptr;
        after = nullptr;
        probe = &frameProbe;
        WNDCLASSA wc{};
        wc.lpfnWndProc = TestSaverProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = "SaverProcTestWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    void TearDown() override {
        DiscardScene();
        before = nullptr;
        after = nullptr;
        probe = nullptr;
        SaverTest::TearDown();
    }

    // The library runs the saver with these arguments.
    static int Run(std::vector<std::string> args) {
        return RunSaverWith(std::move(args),
                            ScreenSaverCallbacks{TestSaverProc, NoDialog, RegisterDialogClasses});
    }
    static std::string Decimal(HWND window) {
        return std::to_string(reinterpret_cast<uintptr_t>(window));
    }
    static HWND Host(int32_t width, int32_t height) {
        return CreateWindowExA(0, "SceneTestWindow", "host", WS_POPUP | WS_VISIBLE, 20, 20, width,
                               height, nullptr, nullptr, nullptr, nullptr);
    }

    static size_t Count(UINT message, WPARAM wParam) {
        size_t n = 0;
        for (const Received& r : received) n += r.message == message && r.wParam == wParam;
        return n;
    }
    static size_t Count(UINT message) {
        size_t n = 0;
        for (const Received& r : received) n += r.message == message;
        return n;
    }
    static bool MarkedReceived() {
        for (const Received& r : received)
            if (r.wParam == kMarker) return true;
        return false;
    }

    // Frame n: the probe calls `action`.
    void AtFrame(int n, std::function<void()> action) {
        std::function<void(int)> previous = frameProbe.onFrame;
        frameProbe.onFrame = [previous, n, action](int frame) {
            if (previous) previous(frame);
            if (frame == n) action();
        };
    }
    static void PostToSaver(UINT message, WPARAM wParam = kMarker) {
        PostMessageA(gSceneWindow, message, wParam, 0);
    }

    FrameProbe frameProbe;
};

TEST_F(SaverProcTest, FramesStartAtMostEvery60Ms) {
    // The clock moves by `step` at every PeekMessageA; the frame's own work takes `work` ms.
    // 80 ms of work plus one step apart: the next frame came after a single PeekMessageA.
    struct Case {
        uint32_t start, step, work, spacing;
    } cases[] = {
        {1000, 1, 0, 60},
        {1000, 7, 0, 63}, // the first check at or past 60 ms
        {1000, 60, 0, 60},
        {1000, 100, 0, 100},
        {1000, 1, 59, 60},
        {1000, 1, 80, 81},
        {1000, 5, 80, 85},
        {0xFFFFFFFFu - 150, 1, 0, 60}, // the tick count wraps during the run
        {0xFFFFFFFFu - 150, 3, 80, 83},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "step " << c.step << ", work " << c.work << ", from " << c.start);
        received.clear();
        frameProbe.frames.clear();
        frameProbe.onFrame = [&c](int) { TestAdvanceClock(c.work); };
        AtFrame(6, [] { PostToSaver(WM_CLOSE); });
        TestSetClock(c.start);
        TestSetClockStepPerPeek(c.step);
        EXPECT_EQ(Run({"/s"}), 0);
        ASSERT_EQ(frameProbe.frames.size(), 6u);
        for (size_t i = 1; i < frameProbe.frames.size(); i++)
            EXPECT_EQ(frameProbe.frames[i] - frameProbe.frames[i - 1], c.spacing) << "frame " << i;
        EXPECT_EQ(Count(WM_TIMER), 1u);
        EXPECT_EQ(Count(WM_CLOSE), 1u);
        EXPECT_EQ(gDirector, nullptr);
    }
}

TEST_F(SaverProcTest, EachFrameWaitsOnceForTheRestOfItsPeriod) {
    // The manual clock runs through every idle wait, and moves by nothing else but the frame's
    // work: a frame that leaves time over waits for all of it in one empty look at the queue,
    // and the next frame begins on time. One that overruns does not wait.
    struct Case {
        bool preview;
        uint32_t work, spacing, wait;
    } cases[] = {
        {false, 0, 60, 60}, {false, 25, 60, 35}, {false, 59, 60, 1},
        {false, 80, 80, 0}, {true, 10, 60, 50},
    };
    HWND host = Host(200, 150);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.preview ? "preview" : "full") << ", work " << c.work);
        received.clear();
        frameProbe.frames.clear();
        std::vector<uint32_t> waits;
        frameProbe.onFrame = [&c, &waits](int frame) {
            if (frame > 1) waits.push_back(TestLastIdleWait());
            TestAdvanceClock(c.work);
        };
        AtFrame(5, [] { PostToSaver(WM_CLOSE); });
        after = [](HWND hwnd, UINT message, WPARAM, LPARAM) {
            if (message == WM_TIMER && IsWindow(hwnd)) PostMessageA(hwnd, WM_CLOSE, 0, 0);
        };
        TestSetClockStepPerPeek(0);
        TestSetClockPassesIdleWaits(true);
        EXPECT_EQ(Run(c.preview ? std::vector<std::string>{"/p", Decimal(host)}
                                : std::vector<std::string>{"/s"}),
                  0);
        ASSERT_EQ(frameProbe.frames.size(), 5u);
        for (size_t i = 1; i < frameProbe.frames.size(); i++)
            EXPECT_EQ(frameProbe.frames[i] - frameProbe.frames[i - 1], c.spacing) << "frame " << i;
        EXPECT_EQ(waits, std::vector<uint32_t>(4, c.wait));
    }
}

TEST_F(SaverProcTest, AWrapDuringAFrameEndsItNormally) {
    // The first frame starts 20 ms before the wrap and its work carries the clock past it.
    before = [](HWND, UINT message, WPARAM, LPARAM) {
        if (message == WM_TIMER) TestSetClock(0xFFFFFFFFu - 19);
        return false;
    };
    frameProbe.onFrame = [](int frame) {
        if (frame == 1) TestAdvanceClock(30);
    };
    AtFrame(3, [] { PostToSaver(WM_CLOSE); });
    TestSetClockStepPerPeek(1);
    EXPECT_EQ(Run({"/s"}), 0);
    ASSERT_EQ(frameProbe.frames.size(), 3u);
    EXPECT_EQ(frameProbe.frames[0], 0xFFFFFFFFu - 19);
    EXPECT_EQ(frameProbe.frames[1], 40u); // 60 ms after the start, across the wrap
    EXPECT_EQ(frameProbe.frames[2], 100u);
}

TEST_F(SaverProcTest, StopMessagesEndTheLoopUndispatched) {
    for (UINT stop : {UINT(WM_CLOSE), UINT(WM_QUIT), UINT(WM_DESTROY), UINT(WM_TIMER)}) {
        SCOPED_TRACE(testing::Message() << "message " << stop);
        received.clear();
        frameProbe.frames.clear();
        frameProbe.onFrame = nullptr;
        AtFrame(2, [stop] { PostToSaver(stop); });
        TestSetClockStepPerPeek(1);
        const size_t blocks = TestLiveGlobalBlocks();
        HWND saver = nullptr;
        after = [&saver](HWND hwnd, UINT message, WPARAM, LPARAM) {
            if (message == WM_CREATE) saver = hwnd;
        };
        EXPECT_EQ(Run({"/s"}), 0);
        EXPECT_EQ(frameProbe.frames.size(), 2u);
        EXPECT_FALSE(MarkedReceived());    // taken by the loop, not dispatched
        EXPECT_EQ(Count(WM_CLOSE, 0), 1u); // the loop's own
        EXPECT_EQ(Count(WM_DESTROY), 1u);
        EXPECT_FALSE(IsWindow(saver));
        EXPECT_EQ(gDirector, nullptr);
        EXPECT_EQ(frameProbe.stage, nullptr);
        EXPECT_EQ(TestLiveGlobalBlocks(), blocks);
        EXPECT_TRUE(TestMessageBoxes().empty());
    }
}

TEST_F(SaverProcTest, OtherMessagesAreDispatchedAndOnlyTheSaversArePumped) {
    HWND other = Host(100, 100);
    int dispatchedAtFrame = 0;
    before = [&](HWND, UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_APP && wParam == kMarker)
            dispatchedAtFrame = int(frameProbe.frames.size());
        return false;
    };
    AtFrame(2, [other] {
        PostToSaver(WM_APP);
        PostMessageA(other, WM_APP + 1, kMarker, 0);
    });
    AtFrame(4, [] { PostToSaver(WM_CLOSE); });
    TestSetClockStepPerPeek(1);
    EXPECT_EQ(Run({"/s"}), 0);
    EXPECT_EQ(frameProbe.frames.size(), 4u);
    EXPECT_EQ(dispatchedAtFrame, 2); // during the pump after frame 2
    MSG m;
    EXPECT_TRUE(PeekMessageA(&m, other, WM_APP + 1, WM_APP + 1, PM_REMOVE));
}

TEST_F(SaverProcTest, InputEndsTheFullScreenSaverOnly) {
    struct Case {
        bool preview;
        std::function<void(HWND)> input;
        int frames; // frame 4 posts a close in any case
    } cases[] = {
        {false, [](HWND w) { TestInjectKey(w, 'K'); }, 2},
        {false, [](HWND w) { TestInjectClick(w, 5, 5, 0); }, 2},
        {false,
         [](HWND w) {
             TestInjectMouseMove(w, 100, 100);
             TestInjectMouseMove(w, 110, 100);
         },
         2},
        {false, [](HWND w) { TestInjectMouseMove(w, 100, 100); }, 4}, // a first position only
        {true, [](HWND w) { TestInjectKey(w, 'K'); }, 4},
    };
    HWND host = Host(200, 150);
    for (const Case& c : cases) {
        received.clear();
        frameProbe.frames.clear();
        frameProbe.onFrame = nullptr;
        AtFrame(2, [&c] { c.input(gSceneWindow); });
        AtFrame(4, [] { PostToSaver(WM_CLOSE); });
        // The preview's window stays after its close; a later close of its own ends it.
        after = [](HWND hwnd, UINT message, WPARAM, LPARAM) {
            if (message == WM_TIMER && IsWindow(hwnd)) PostMessageA(hwnd, WM_CLOSE, 0, 0);
        };
        TestSetClockStepPerPeek(1);
        const size_t blocks = TestLiveGlobalBlocks();
        EXPECT_EQ(Run(c.preview ? std::vector<std::string>{"/p", Decimal(host)}
                                : std::vector<std::string>{"/s"}),
                  0);
        EXPECT_EQ(int(frameProbe.frames.size()), c.frames) << (c.preview ? "preview" : "full");
        EXPECT_EQ(gDirector, nullptr);
        EXPECT_EQ(TestLiveGlobalBlocks(), blocks);
    }
}

TEST_F(SaverProcTest, WindowDestroyedDuringThePumpEndsTheLoop) {
    // A request to end the process, or the preview's host going: the saver window is
    // destroyed by a message that the loop itself dispatches.
    struct Case {
        const char* name;
        bool preview;
    } cases[] = {{"end requested", false}, {"host destroyed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        frameProbe.frames.clear();
        frameProbe.onFrame = nullptr;
        HWND host = Host(200, 150);
        if (c.preview) {
            AtFrame(2, [] { PostToSaver(WM_APP); });
            before = [host](HWND, UINT message, WPARAM wParam, LPARAM) {
                if (message == WM_APP && wParam == kMarker) DestroyWindow(host);
                return false;
            };
        } else {
            AtFrame(2, [] { TestInjectQuit(); });
            before = nullptr;
        }
        TestSetClockStepPerPeek(1);
        const size_t blocks = TestLiveGlobalBlocks();
        EXPECT_EQ(Run(c.preview ? std::vector<std::string>{"/p", Decimal(host)}
                                : std::vector<std::string>{"/s"}),
                  0);
        EXPECT_EQ(frameProbe.frames.size(), 2u);
        EXPECT_EQ(Count(WM_DESTROY), 1u);
        EXPECT_EQ(gDirector, nullptr);
        EXPECT_EQ(TestLiveGlobalBlocks(), blocks);
        if (IsWindow(host)) DestroyWindow(host);
    }
}

TEST_F(SaverProcTest, RefusedCloseRearmsTheTimerAndTheNextTimerRestartsTheLoop) {
    // The library refuses the first close, as a failed password check does: the window stays.
    int refusals = 1;
    before = [&refusals](HWND, UINT message, WPARAM, LPARAM) {
        if (message != WM_CLOSE || refusals == 0) return false;
        refusals--;
        return true;
    };
    std::vector<mDirector*> directors;
    frameProbe.onFrame = [&directors](int) { directors.push_back(gDirector); };
    AtFrame(2, [] { PostToSaver(WM_CLOSE); });
    AtFrame(5, [] { PostToSaver(WM_CLOSE); });
    std::vector<BOOL> stoppedAfterTimer;
    after = [&](HWND, UINT message, WPARAM, LPARAM) {
        if (message == WM_TIMER) stoppedAfterTimer.push_back(gStopped);
    };
    TestSetClockStepPerPeek(1);
    const size_t blocks = TestLiveGlobalBlocks();
    EXPECT_EQ(Run({"/s"}), 0);
    ASSERT_EQ(frameProbe.frames.size(), 5u);
    EXPECT_EQ(Count(WM_TIMER, kFrameTimerId), 2u);
    EXPECT_EQ(Count(WM_CLOSE, 0), 2u);
    // Waiting between the loops: the scene stays, and the next frame comes with the timer.
    EXPECT_EQ(stoppedAfterTimer, (std::vector<BOOL>{FALSE, TRUE}));
    // Refused at the first check after frame 2, the timer armed again then fires 60 ms later.
    EXPECT_EQ(frameProbe.frames[2] - frameProbe.frames[1], 1u + 60u);
    for (mDirector* d : directors) EXPECT_EQ(d, directors[0]);
    EXPECT_EQ(gDirector, nullptr);
    EXPECT_EQ(TestLiveGlobalBlocks(), blocks);
}

TEST_F(SaverProcTest, PreviewFirstCloseFreesTheSceneSecondClosesTheWindow) {
    HWND host = Host(200, 150);
    constexpr UINT_PTR kLater = 77;
    HWND saver = nullptr;
    bool stayed = false, sceneGone = false;
    size_t blocksWithoutScene = 0;
    const size_t blocks = TestLiveGlobalBlocks();
    AtFrame(3, [] { PostToSaver(WM_CLOSE, 0); });
    before = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
        if (message != WM_TIMER || wParam != kLater) return false;
        // Long after the frame period: the frame timer was not armed again.
        KillTimer(hwnd, kLater);
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return true;
    };
    after = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
        if (message != WM_TIMER || wParam != kFrameTimerId) return;
        saver = hwnd;
        stayed = IsWindow(hwnd);
        sceneGone = gDirector == nullptr && OccupiedSlots() == 0 && gStopped;
        blocksWithoutScene = TestLiveGlobalBlocks();
        SetTimer(hwnd, kLater, 500, nullptr);
    };
    TestSetClockStepPerPeek(1);
    EXPECT_EQ(Run({"/p", Decimal(host)}), 0);
    EXPECT_EQ(frameProbe.frames.size(), 3u);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(sceneGone);
    EXPECT_EQ(blocksWithoutScene, blocks);
    EXPECT_EQ(Count(WM_TIMER, kFrameTimerId), 1u);
    EXPECT_EQ(Count(WM_CLOSE), 2u);
    EXPECT_EQ(Count(WM_DESTROY), 1u);
    EXPECT_TRUE(IsWindow(host));
    EXPECT_FALSE(IsWindow(saver));
}

// Within the first 60 ms no frame loop has run yet, but the scene is built: a close or a
// destroy then frees it all the same, in full screen and in preview.
TEST_F(SaverProcTest, CloseOrDestroyBeforeTheFirstTimerTearsTheSceneDown) {
    struct Case {
        bool preview;
        bool destroy; // else a close
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.preview ? "preview " : "full screen ")
                                        << (c.destroy ? "destroy" : "close"));
        ResetAppState();
        fChildPreview = c.preview;
        const size_t blocks = TestLiveGlobalBlocks();
        HWND window = c.preview ? PreviewWindow(200, 150, "SaverProcTestWindow")
                                : FullScreenWindow("SaverProcTestWindow");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(bool(gFullScreen), !c.preview);
        ASSERT_NE(gDirector, nullptr);
        EXPECT_GT(OccupiedSlots(), 0);
        EXPECT_TRUE(gStopped);
        EXPECT_GT(TestLiveGlobalBlocks(), blocks);
        if (c.destroy)
            DestroyWindow(window);
        else
            SendMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindow(window)); // the close was passed on
        EXPECT_EQ(gDirector, nullptr);
        EXPECT_EQ(OccupiedSlots(), 0);
        EXPECT_TRUE(gStopped);
        EXPECT_EQ(TestLiveGlobalBlocks(), blocks);
        EXPECT_EQ(Count(WM_TIMER), 0u);
        EXPECT_TRUE(TestMessageBoxes().empty()); // nothing destroyed while still held
    }
}

// The real saver run by the library, closed by a key before its first frame: the scene goes
// with the window.
TEST_F(SaverProcTest, AKeyBeforeTheFirstFrameEndsTheSaverWithNothingLeft) {
    for (bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "full screen");
        ResetAppState();
        received.clear();
        HWND host = preview ? Host(320, 240) : nullptr;
        after = [preview](HWND hwnd, UINT message, WPARAM, LPARAM) {
            if (message != WM_CREATE) return;
            if (preview)
                PostMessageA(hwnd, WM_CLOSE, 0, 0);
            else
                TestInjectKey(hwnd, 'K');
        };
        TestSetClockStepPerPeek(1);
        const size_t blocks = TestLiveGlobalBlocks();
        if (preview) {
            Run({"/p", Decimal(host)});
        } else {
            EXPECT_EQ(Run({"/s"}), 0);
        }
        EXPECT_EQ(Count(WM_TIMER), 0u);
        EXPECT_EQ(Count(WM_DESTROY), 1u);
        EXPECT_EQ(gDirector, nullptr);
        EXPECT_EQ(OccupiedSlots(), 0);
        EXPECT_EQ(TestLiveGlobalBlocks(), blocks);
        if (host) DestroyWindow(host);
    }
}

TEST_F(SaverProcTest, TeardownDeletesTheSceneOnce) {
    HWND window = FullScreenWindow();
    const size_t blocks = TestLiveGlobalBlocks();
    BuildScene(window, 5, 7);
    frameProbe.Join();
    ASSERT_EQ(frameProbe.stage, gDirector);
    const size_t sceneBlocks = TestLiveGlobalBlocks();
    ASSERT_GT(sceneBlocks, blocks);

    gStopped = FALSE; // as the first timer does
    TearDownScene();
    EXPECT_TRUE(gStopped);
    EXPECT_EQ(gDirector, nullptr);
    EXPECT_EQ(OccupiedSlots(), 0);
    EXPECT_EQ(TestLiveGlobalBlocks(), blocks);
    EXPECT_EQ(frameProbe.stage, nullptr);
    EXPECT_EQ(frameProbe.useCount, 0);
    TearDownScene(); // nothing more to free
    EXPECT_EQ(TestLiveGlobalBlocks(), blocks);

    // A second scene, torn down before any frame loop ran in it: it goes as well.
    BuildScene(window, 5, 7);
    EXPECT_EQ(OccupiedSlots(), 12);
    EXPECT_EQ(TestLiveGlobalBlocks(), sceneBlocks);
    TearDownScene();
    EXPECT_EQ(gDirector, nullptr);
    EXPECT_EQ(OccupiedSlots(), 0);
    EXPECT_EQ(TestLiveGlobalBlocks(), blocks);
    EXPECT_TRUE(TestMessageBoxes().empty()); // nothing destroyed while still held
}

TEST_F(SaverProcTest, WithoutADirectorTheWindowStaysBlackAndClosesNormally) {
    std::vector<uint8_t> pixels;
    before = [&pixels](HWND hwnd, UINT message, WPARAM, LPARAM) {
        if (message == WM_CREATE) TestFailAllocation(1); // the stage's colour table
        if (message == WM_TIMER) TestInjectKey(hwnd, 'K');
        if (message == WM_CLOSE) {
            int32_t w = 0, h = 0;
            pixels = TestWindowPixels(hwnd, &w, &h);
        }
        return false;
    };
    bool noDirector = false;
    after = [&noDirector](HWND, UINT message, WPARAM, LPARAM) {
        if (message == WM_CREATE) {
            TestFailAllocation(0);
            noDirector = gDirector == nullptr && OccupiedSlots() == 0;
        }
    };
    TestSetClockStepPerPeek(1);
    const size_t blocks = TestLiveGlobalBlocks();
    EXPECT_EQ(Run({"/s"}), 0);
    EXPECT_TRUE(noDirector);
    EXPECT_EQ(Count(WM_TIMER), 1u);
    EXPECT_EQ(Count(WM_CLOSE, 0), 1u);
    EXPECT_EQ(Count(WM_DESTROY), 1u);
    ASSERT_EQ(pixels.size(), size_t(kScreenWidth) * kScreenHeight);
    for (uint8_t p : pixels) ASSERT_EQ(p, 0);
    EXPECT_EQ(TestLiveGlobalBlocks(), blocks);
}

TEST_F(SaverProcTest, EveryFailedAllocationAtCreationStillRunsAndCloses) {
    // Counted past the scene's last allocation: the last run fails none and builds it all.
    const int runs = 60;
    int sprites = 0;
    for (int n = 1; n <= runs; n++) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        received.clear();
        frameProbe.frames.clear();
        before = [n](HWND hwnd, UINT message, WPARAM, LPARAM) {
            if (message == WM_CREATE) TestFailAllocation(n);
            if (message == WM_TIMER) TestInjectKey(hwnd, 'K');
            return false;
        };
        after = [&sprites](HWND, UINT message, WPARAM, LPARAM) {
            if (message != WM_CREATE) return;
            TestFailAllocation(0);
            sprites = OccupiedSlots();
        };
        TestSetClockStepPerPeek(1);
        const size_t blocks = TestLiveGlobalBlocks();
        EXPECT_EQ(Run({"/s"}), 0);
        EXPECT_EQ(Count(WM_TIMER), 1u);
        EXPECT_EQ(Count(WM_DESTROY), 1u);
        EXPECT_EQ(gDirector, nullptr);
        EXPECT_EQ(TestLiveGlobalBlocks(), blocks);
    }
    EXPECT_EQ(sprites, 8);
}

TEST_F(SaverProcTest, CreationReadsTheCountsThroughTheRuleAndArmsTheTimer) {
    struct Case {
        int32_t stored1, stored2; // -100: none stored
        int32_t count1, count2;
        int sprites;
    } cases[] = {
        {-100, -100, 1, 7, 8}, {9, 20, 1, 7, 8}, {5, 7, 5, 7, 12},
        {-3, 12, 0, 12, 12},   {0, 0, 0, 0, 0},  {2, 0, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored1 << ", " << c.stored2);
        TestUseTemporaryRegistry();
        if (c.stored1 != -100) {
            ASSERT_TRUE(WriteSetting(kSprite1CountValue, c.stored1));
            ASSERT_TRUE(WriteSetting(kSprite2CountValue, c.stored2));
        }
        ResetAppState();
        HWND window = FullScreenWindow("SaverProcTestWindow");
        EXPECT_EQ(gSprite1Count, c.count1);
        EXPECT_EQ(gSprite2Count, c.count2);
        EXPECT_EQ(OccupiedSlots(), c.sprites);
        EXPECT_EQ(gTimerId, kFrameTimerId);
        EXPECT_TRUE(gStopped);
        // The timer's first message comes 60 ms later.
        MSG m;
        TestAdvanceClock(59);
        EXPECT_FALSE(PeekMessageA(&m, window, WM_TIMER, WM_TIMER, PM_NOREMOVE));
        TestAdvanceClock(1);
        EXPECT_TRUE(PeekMessageA(&m, window, WM_TIMER, WM_TIMER, PM_REMOVE));
        EXPECT_EQ(m.wParam, kFrameTimerId);
        DiscardScene();
        DestroyWindow(window);
    }
}

TEST_F(SaverProcTest, DialogClassesRegisterNothingAndAllowTheDialog) {
    EXPECT_NE(RegisterDialogClasses(GetModuleHandleA(nullptr)), FALSE);
}

} // namespace
