// Monitors: EnumDisplayMonitors and GetMonitorInfoA over the display's monitors, one of the
// screen's size unless a test gives a list.
#include "platform/kernel.h"
#include "platform/user.h"
#include "tests/support/PlatformTest.h"

#include <vector>

namespace {

// One call of the enumeration callback, with the rectangle copied out from behind its pointer so
// that it can be compared once the enumeration is over.
struct Seen {
    HMONITOR monitor;
    HDC hdc;
    RECT rect;
};

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Every monitor that EnumDisplayMonitors gives, with `clip`; stops after `stopAfter` of them.
std::vector<Seen> Enumerate(LPCRECT clip = nullptr, size_t stopAfter = 100) {
    // The callback must convert to a plain function pointer, so the lambda captures nothing. Its
    // state travels as the address of this local in the LPARAM, which holds because the local
    // outlives the call.
    struct Collect {
        std::vector<Seen> seen;
        size_t stopAfter;
    } collect{{}, stopAfter};
    BOOL ok = EnumDisplayMonitors(
        nullptr, clip,
        [](HMONITOR monitor, HDC hdc, LPRECT rect, LPARAM data) -> BOOL {
            auto* c = reinterpret_cast<Collect*>(data);
            c->seen.push_back(Seen{monitor, hdc, *rect});
            // FALSE ends the enumeration. The size is compared after the push, so a `stopAfter` of
            // 1 keeps one monitor and then stops.
            return c->seen.size() < c->stopAfter;
        },
        reinterpret_cast<LPARAM>(&collect));
    // Success is expected also when the callback stopped early, and when the clip met no monitor
    // and the callback never ran.
    EXPECT_TRUE(ok);
    return collect.seen;
}

// The right edge is exclusive: column 1920 belongs to kRight alone, though both rectangles name
// it. kRight is 1280 by 1024, so it ends 56 rows above kLeft's bottom.
const RECT kLeft{0, 0, 1920, 1080};
const RECT kRight{1920, 0, 3200, 1024};

using MonitorTest = PlatformTest;

TEST_F(MonitorTest, EnumeratesTheMonitorsWithTheirInfo) {
    struct Case {
        const char* name;
        std::vector<RECT> monitors; // given to the hook; none: the default
        std::vector<RECT> expected;
        RECT virtualScreen; // around them all
    } cases[] = {
        {"the screen alone", {}, {RECT{0, 0, 800, 600}}, RECT{0, 0, 800, 600}},
        {"two of different heights", {kLeft, kRight}, {kLeft, kRight}, RECT{0, 0, 3200, 1080}},
        {"one left of the primary",
         {kLeft, RECT{-1280, 56, 0, 1080}},
         {kLeft, RECT{-1280, 56, 0, 1080}},
         RECT{-1280, 0, 1920, 1080}},
        {"one above and right of the primary",
         {RECT{0, 0, 800, 600}, RECT{800, -200, 1824, 568}},
         {RECT{0, 0, 800, 600}, RECT{800, -200, 1824, 568}},
         RECT{0, -200, 1824, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestResetPlatform();
        TestSetScreenSize(800, 600);
        // An empty list is not passed on, so the first case sees what the platform gives by
        // itself: one monitor of the 800 by 600 set just before.
        if (!c.monitors.empty()) TestSetMonitors(c.monitors);
        std::vector<Seen> seen = Enumerate();
        // An assertion, because the loop below indexes `expected` by the position in `seen`.
        ASSERT_EQ(seen.size(), c.expected.size());
        for (size_t i = 0; i < seen.size(); i++) {
            EXPECT_NE(seen[i].monitor, nullptr);
            EXPECT_EQ(seen[i].hdc, nullptr);
            EXPECT_TRUE(seen[i].rect == c.expected[i]) << i;
            MONITORINFO info{};
            // The caller states the structure's size before the call; BadArgumentsFail shows that
            // a wrong one is refused.
            info.cbSize = sizeof info;
            ASSERT_TRUE(GetMonitorInfoA(seen[i].monitor, &info)) << i;
            EXPECT_TRUE(info.rcMonitor == c.expected[i]) << i;
            EXPECT_TRUE(info.rcWork == c.expected[i]) << i;
            // The first monitor of the list is the primary, and no other carries the flag.
            EXPECT_EQ(info.dwFlags, i == 0 ? DWORD(MONITORINFOF_PRIMARY) : 0u) << i;
            for (size_t j = 0; j < i; j++) EXPECT_NE(seen[i].monitor, seen[j].monitor);
        }
        // The screen's metrics are the primary monitor's; the virtual screen's hold them all.
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
        const RECT& all = c.virtualScreen;
        EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), all.left);
        EXPECT_EQ(GetSystemMetrics(SM_YVIRTUALSCREEN), all.top);
        // The origin can be negative, so the size is a difference: in the third case 1920 -
        // (-1280) = 3200 wide, in the last 600 - (-200) = 800 high.
        EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), all.right - all.left);
        EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), all.bottom - all.top);
        EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), int(c.expected.size()));
    }
}

TEST_F(MonitorTest, ClipChoosesTheMonitorsItMeetsAndTheProcedureCanStop) {
    TestSetMonitors({kLeft, kRight});
    // The second clip covers columns 1919 and 1920, one on each monitor. The third starts at row
    // 1024, kRight's exclusive bottom, so it meets nothing although the virtual screen reaches
    // down to 1080.
    struct Case {
        RECT clip;
        std::vector<RECT> expected; // whole monitors, in virtual-screen coordinates
    } cases[] = {
        {{0, 0, 10, 10}, {kLeft}},
        {{1919, 1000, 1921, 1001}, {kLeft, kRight}},
        {{2000, 1024, 2100, 1080}, {}}, // below the shorter monitor
        {{1920, 0, 1920, 10}, {}},      // empty
    };
    for (const Case& c : cases) {
        std::vector<Seen> seen = Enumerate(&c.clip);
        ASSERT_EQ(seen.size(), c.expected.size()) << c.clip.left << "," << c.clip.top;
        for (size_t i = 0; i < seen.size(); i++) EXPECT_TRUE(seen[i].rect == c.expected[i]);
    }
    EXPECT_EQ(Enumerate(nullptr, 1).size(), 1u);
}

TEST_F(MonitorTest, BadArgumentsFail) {
    TestSetMonitors({kLeft, kRight});
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // A good call comes first, so that each failure below is due to the one argument that was
    // changed.
    EXPECT_TRUE(GetMonitorInfoA(Enumerate()[1].monitor, &info));
    for (HMONITOR bad : {HMONITOR(nullptr), reinterpret_cast<HMONITOR>(uintptr_t(3)),
                         reinterpret_cast<HMONITOR>(~uintptr_t(0))})
        EXPECT_FALSE(GetMonitorInfoA(bad, &info));
    // One byte short is enough to be refused, even with a good monitor handle.
    info.cbSize = sizeof info - 1;
    EXPECT_FALSE(GetMonitorInfoA(Enumerate()[0].monitor, &info));
    EXPECT_FALSE(GetMonitorInfoA(Enumerate()[0].monitor, nullptr));
    EXPECT_FALSE(EnumDisplayMonitors(nullptr, nullptr, nullptr, 0));
}

TEST(RectTest, IntersectRectGivesTheOverlapOrAnEmptyRectangle) {
    struct Case {
        // The overlap takes the larger left and top and the smaller right and bottom. In the
        // second case that is max(-5, -10) = -5, max(-5, 0) = 0, min(5, 0) = 0 and min(5, 10) = 5.
        RECT a, b, expected;
        BOOL overlap;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, TRUE},
        {{-5, -5, 5, 5}, {-10, 0, 0, 10}, {-5, 0, 0, 5}, TRUE},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, FALSE}, // edges that only touch
        {{0, 0, 10, 10}, {3, 3, 3, 8}, {0, 0, 0, 0}, FALSE},    // an empty one
    };
    for (const Case& c : cases) {
        // Filled with other numbers first, so that a result of zeros must have been written by the
        // call.
        RECT out{1, 2, 3, 4};
        EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.overlap);
        EXPECT_TRUE(out == c.expected)
            << out.left << "," << out.top << "," << out.right << "," << out.bottom;
    }
    // A null source also clears the output, while a null output only makes the call fail. The
    // rectangles used here come from an overlapping case, so the null alone is the cause.
    RECT out{1, 2, 3, 4};
    EXPECT_FALSE(IntersectRect(&out, nullptr, &cases[0].a));
    EXPECT_TRUE(out == (RECT{0, 0, 0, 0}));
    EXPECT_FALSE(IntersectRect(nullptr, &cases[0].a, &cases[0].b));
}

} // namespace
