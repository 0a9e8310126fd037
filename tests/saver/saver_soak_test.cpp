// The full-screen saver at its fullest (5 large and 7 small sprites, speed 100) on a 1920x1080
// screen for a long stretch of the manual clock, run through the screen-saver library and the
// frame loop as a real session runs it: a day with PYXLE_SOAK=1, 20 minutes otherwise. The tick
// count wraps past 2^32 half-way. Along the way every frame begins 60 ms after the one
// before, every sprite keeps its centre inside the stage's margin and goes on animating, and,
// once warmed up, the live global blocks, the heap in use and the resident memory stay flat
// (the last two only without AddressSanitizer, whose quarantine holds freed memory back and
// whose allocator is not the one measured).
#include "saver/Settings.h"
#include "tests/saver/SaverTest.h"
#include "tests/support/Soak.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr uint32_t kFramesPerMinute = 60000 / kFramePeriodMs;
constexpr uint32_t kFramesPerHour = 60 * kFramesPerMinute;
constexpr long kRssTolerance = 1 << 20;   // bytes of resident memory gained after warm-up
constexpr long kHeapTolerance = 16 << 10; // bytes of heap in use gained after warm-up
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif

long ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

long HeapInUse() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    return long(mallinfo2().uordblks);
#else
    return 0;
#endif
}

struct Sample {
    uint32_t frame;
    size_t blocks;
    long rss;
    long heap;
};

// Joins the saver's stage behind everything and looks at every frame; ends the loop after
// `total` frames with the WM_CLOSE that a key press would post.
class DayWatch : public mRenderer {
public:
    explicit DayWatch(uint32_t total) : total_(total) {
        interval = 1;
        depth = -1;
        hitMask = 0;
        // Made and touched before the run, so that the samples add nothing to what they
        // measure.
        samples.resize((total + kFramesPerMinute - 1) / kFramesPerMinute);
    }

    void Join() {
        gDirector->AddRenderer(this);
        lastFire = timeGetTime() - interval;
    }

    void OnTimer(uint32_t) override {
        const uint32_t now = timeGetTime();
        if (frames > 0 && now - lastStart != kFramePeriodMs)
            Fault(late, "frame " + std::to_string(frames) + " began " +
                            std::to_string(now - lastStart) + " ms after the one before");
        lastStart = now;
        CheckSprites();
        if (frames % kFramesPerMinute == 0 && sampled < samples.size())
            samples[sampled++] = {frames, TestLiveGlobalBlocks(), ResidentBytes(), HeapInUse()};
        if (++frames == total_) {
            int32_t w = 0, h = 0;
            lastPicture = TestWindowPixels(gSceneWindow, &w, &h);
            PostMessageA(gSceneWindow, WM_CLOSE, 0, 0);
        }
    }

    uint32_t frames = 0;
    uint32_t occupiedAtStart = 0;
    uint64_t late = 0, outside = 0, wrongSpeed = 0, stalled = 0;
    std::string firstFault;
    std::vector<Sample> samples; // the first `sampled`, one a minute of the clock
    size_t sampled = 0;
    unsigned edges[kSpriteSlotCount] = {}; // which edges each slot's box has touched
    std::vector<uint8_t> lastPicture;

private:
    void Fault(uint64_t& counter, const std::string& what) {
        if (firstFault.empty()) firstFault = what;
        counter++;
    }

    void CheckSprites() {
        const double maxX = kWidth - 2 * kEdgeMargin, maxY = kHeight - 2 * kEdgeMargin;
        uint32_t occupied = 0;
        for (int i = 0; i < kSpriteSlotCount; i++) {
            const SpriteSlot& s = gSpriteSlots[i];
            if (!s.sprite) continue;
            occupied++;
            const mSpriteImage& sprite = *s.sprite;
            // Made only for a fault: the frames themselves allocate nothing here.
            auto who = [this, i] {
                return "frame " + std::to_string(frames) + ", slot " + std::to_string(i);
            };
            if (!(s.x >= 0 && s.x <= maxX && s.y >= 0 && s.y <= maxY) || sprite.x < kEdgeMargin ||
                sprite.x > kWidth - kEdgeMargin || sprite.y < kEdgeMargin ||
                sprite.y > kHeight - kEdgeMargin || sprite.bounds.right <= 0 ||
                sprite.bounds.left >= kWidth || sprite.bounds.bottom <= 0 ||
                sprite.bounds.top >= kHeight)
                Fault(outside, who() + " at (" + std::to_string(s.x) + ", " + std::to_string(s.y) +
                                   ") centre (" + std::to_string(sprite.x) + ", " +
                                   std::to_string(sprite.y) + ")");
            if (std::fabs(std::hypot(s.vx, s.vy) - 0.04) > 1e-9)
                Fault(wrongSpeed, who() + " moves at " + std::to_string(std::hypot(s.vx, s.vy)));
            edges[i] |= (s.x == 0) | (s.x == maxX) << 1 | (s.y == 0) << 2 | (s.y == maxY) << 3;
            // Every sprite shows a new picture at least once a second.
            if (sprite.frame != shownFrame_[i]) {
                shownFrame_[i] = sprite.frame;
                shownAt_[i] = frames;
            } else if (frames - shownAt_[i] > 1000 / kFramePeriodMs) {
                Fault(stalled, who() + " stands on picture " + std::to_string(sprite.frame));
                shownAt_[i] = frames;
            }
        }
        if (frames == 0) occupiedAtStart = occupied;
    }

    uint32_t total_;
    uint32_t lastStart = 0;
    int32_t shownFrame_[kSpriteSlotCount] = {};
    uint32_t shownAt_[kSpriteSlotCount] = {};
};

DayWatch* gWatch = nullptr;

LRESULT CALLBACK WatchedSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = ScreenSaverProc(hwnd, message, wParam, lParam);
    if (message == WM_CREATE && gWatch) gWatch->Join();
    return result;
}

INT_PTR CALLBACK NoDialog(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

class SaverSoakTest : public SaverTest {};

TEST_F(SaverSoakTest, FullestSceneRunsFlatInsideAndOnTime) {
    const bool day = SoakWanted();
    const uint32_t total = day ? 24 * kFramesPerHour : 20 * kFramesPerMinute;
    // Warmed up after the first hour of a day, the first five minutes of a short run.
    const uint32_t warmUp = day ? kFramesPerHour : 5 * kFramesPerMinute;
    TestSetScreenSize(kWidth, kHeight);
    SetSettingsKey(nullptr, kSettingsKeyPath);
    ASSERT_TRUE(WriteSetting(kSprite1CountValue, kMaxSprite1Count));
    ASSERT_TRUE(WriteSetting(kSprite2CountValue, kMaxSpriteCount - kMaxSprite1Count));
    ASSERT_TRUE(WriteSetting(kSpeedValue, kMaxSpeed));
    // The tick count wraps half-way through the run.
    TestSetClock(0u - total / 2 * kFramePeriodMs);
    TestSetClockStepPerPeek(0);
    TestSetClockPassesIdleWaits(true);
    const size_t blocksBefore = TestLiveGlobalBlocks();

    DayWatch watch(total);
    gWatch = &watch;
    std::string arg0 = "pyxle", arg1 = "/s";
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    const auto began = std::chrono::steady_clock::now();
    const int status = RunScreenSaver(
        2, argv, ScreenSaverCallbacks{WatchedSaverProc, NoDialog, RegisterDialogClasses});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    gWatch = nullptr;

    EXPECT_EQ(status, 0);
    EXPECT_EQ(watch.frames, total);
    EXPECT_EQ(watch.occupiedAtStart, 12u);
    EXPECT_EQ(watch.late, 0u) << watch.firstFault;
    EXPECT_EQ(watch.outside, 0u) << watch.firstFault;
    EXPECT_EQ(watch.wrongSpeed, 0u) << watch.firstFault;
    EXPECT_EQ(watch.stalled, 0u) << watch.firstFault;
    for (int i = 0; i < kSpriteSlotCount; i++) EXPECT_EQ(watch.edges[i], 15u) << "slot " << i;
    EXPECT_EQ(gDirector, nullptr);
    EXPECT_EQ(TestLiveGlobalBlocks(), blocksBefore);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{});
    // The last frame still shows sprites over the black.
    size_t coloured = 0;
    for (uint8_t p : watch.lastPicture) coloured += p != watch.lastPicture.front();
    EXPECT_GT(coloured, 0u);

    std::printf("%.2f hours of the clock, %u frames at 1920x1080 with 12 sprites: %.1f s real, "
                "%.1f us a frame\n",
                total / double(kFramesPerHour), watch.frames, seconds,
                1e6 * seconds / (watch.frames ? watch.frames : 1));
    // After warm-up: the most that each figure rose above its value then.
    const Sample* base = nullptr;
    long blocksGrown = 0, rssGrown = 0, heapGrown = 0;
    ASSERT_EQ(watch.sampled, watch.samples.size());
    for (const Sample& s : watch.samples) {
        if (s.frame % (day ? kFramesPerHour : 5 * kFramesPerMinute) == 0)
            std::printf("  at %6.2f h: live blocks %zu, RSS %ld KiB, heap in use %ld KiB\n",
                        s.frame / double(kFramesPerHour), s.blocks, s.rss >> 10, s.heap >> 10);
        if (s.frame < warmUp) continue;
        if (!base) base = &s;
        blocksGrown = std::max(blocksGrown, long(s.blocks) - long(base->blocks));
        rssGrown = std::max(rssGrown, s.rss - base->rss);
        heapGrown = std::max(heapGrown, s.heap - base->heap);
    }
    ASSERT_NE(base, nullptr);
    std::printf("after warm-up at %.2f h: live blocks rose by %ld, RSS by %ld KiB, heap in use by "
                "%ld KiB\n",
                base->frame / double(kFramesPerHour), blocksGrown, rssGrown >> 10, heapGrown >> 10);
    EXPECT_EQ(blocksGrown, 0);
    if (kMemoryMeasured) {
        EXPECT_LT(rssGrown, kRssTolerance);
        EXPECT_LT(heapGrown, kHeapTolerance);
    }
}

} // namespace
