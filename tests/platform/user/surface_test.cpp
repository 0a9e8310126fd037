// Top-level surfaces and their pixels; where child windows draw in them.
#include "platform/headless/headless.h"
#include "platform/user/draw_target.h"
#include "tests/platform/user/UserTest.h"

namespace {

using pyxle::platform::DrawTarget;
using pyxle::platform::GetWindowDrawTarget;
namespace headless = pyxle::platform::headless;

using SurfaceTest = UserTest;

// Compares two views of the same pixels: the draw target a window is given, and the surface
// records the headless backend keeps. The tests make windows, move, hide or write into them, then
// read back pixels, rectangles and show counts. SurfaceOf joins the views by taking the target's
// top-level window and finding the surface with the same screen rectangle, so windows looked up
// this way must not share one. It returns null when there is no draw target or no match, and its
// pointer leads into the backend's own container, so it holds only while that surface exists.
const headless::Surface* SurfaceOf(HWND hwnd) {
    DrawTarget t;
    if (!GetWindowDrawTarget(hwnd, &t)) return nullptr;
    // The headless backend numbers surfaces; the window's is the only one with its rectangle.
    RECT r;
    GetWindowRect(t.topLevel, &r);
    for (auto& [id, s] : headless::S().surfaces)
        if (s.screenRect.left == r.left && s.screenRect.top == r.top &&
            s.screenRect.right == r.right && s.screenRect.bottom == r.bottom)
            return &s;
    return nullptr;
}

TEST_F(SurfaceTest, TopLevelWindowsGetBlackPixelsOfTheirSize) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 10, 20, 30, 40);
    ASSERT_NE(top, nullptr);
    int32_t w = 0, h = 0;
    std::vector<uint8_t> pixels = TestWindowPixels(top, &w, &h);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 40);
    // One byte per pixel with no padding between rows: 30 * 40 = 1200 zero bytes.
    EXPECT_EQ(pixels, std::vector<uint8_t>(30 * 40, 0));
    ASSERT_EQ(headless::S().surfaces.size(), 1u);
    const headless::Surface& s = headless::S().surfaces.begin()->second;
    EXPECT_EQ(s.screenRect.left, 10);
    EXPECT_EQ(s.screenRect.bottom, 60);
    EXPECT_FALSE(s.coverScreen);
    DestroyWindow(top);
    EXPECT_TRUE(headless::S().surfaces.empty());
    // The handle is dead by now: the result is empty and the width is written as 0, not left at
    // 30.
    EXPECT_TRUE(TestWindowPixels(top, &w, &h).empty());
    EXPECT_EQ(w, 0);
}

TEST_F(SurfaceTest, AFullScreenPopupAsksToCoverTheScreen) {
    struct Case {
        DWORD style;
        int32_t width, height;
        bool cover;
    };
    TestSetScreenSize(640, 480);
    // Only a popup that matches the screen in both directions asks to cover it; one row less, or
    // another style, does not.
    for (Case c : {Case{WS_POPUP, 640, 480, true}, Case{WS_POPUP, 640, 479, false},
                   Case{WS_OVERLAPPED, 640, 480, false}}) {
        HWND hwnd = Make(c.style | WS_VISIBLE, 0, 0, c.width, c.height);
        const headless::Surface* s = SurfaceOf(hwnd);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->coverScreen, c.cover) << c.style << " " << c.height;
        // The first and third cases have the same rectangle, so a window left over would make
        // SurfaceOf find the wrong surface.
        DestroyWindow(hwnd);
    }
}

TEST_F(SurfaceTest, ChildDrawsIntoItsTopLevelClippedToItsAncestors) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 80);
    HWND panel = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 40, top);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 40, 30, 30, 30, panel); // sticks out of the panel
    DrawTarget t;
    ASSERT_TRUE(GetWindowDrawTarget(child, &t));
    EXPECT_EQ(t.topLevel, top);
    EXPECT_EQ(t.pitch, 100);
    EXPECT_EQ(t.surfaceWidth, 100);
    EXPECT_EQ(t.surfaceHeight, 80);
    // Positions add up along the parents: 0 + 10 + 40 = 50 across and 0 + 10 + 30 = 40 down.
    EXPECT_EQ(t.originX, 50);
    EXPECT_EQ(t.originY, 40);
    EXPECT_EQ(t.clip.left, 50);
    EXPECT_EQ(t.clip.top, 40);
    // The child reaches to (80, 70), but the panel ends at (10 + 50, 10 + 40) = (60, 50), which
    // leaves a 10 by 10 corner.
    EXPECT_EQ(t.clip.right, 60);
    EXPECT_EQ(t.clip.bottom, 50);

    // What is written at the child's client (2, 3) is what its pixels and its parent's show.
    t.pixels[(t.originY + 3) * t.pitch + t.originX + 2] = 9;
    int32_t w, h;
    std::vector<uint8_t> childPixels = TestWindowPixels(child, &w, &h);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 30);
    EXPECT_EQ(childPixels[3 * 30 + 2], 9);
    // The same pixel seen from the top: row 40 + 3 = 43, column 50 + 2 = 52.
    EXPECT_EQ(TestWindowPixels(top, &w, &h)[43 * 100 + 52], 9);

    // Hiding an ancestor is enough: the child still gets a target, but with an empty clip.
    ShowWindow(panel, SW_HIDE);
    ASSERT_TRUE(GetWindowDrawTarget(child, &t));
    EXPECT_EQ(t.clip.right - t.clip.left, 0); // nothing of it shows
    EXPECT_FALSE(GetWindowDrawTarget(GetDesktopWindow(), &t));
}

TEST_F(SurfaceTest, ResizingKeepsThePixelsAndBlackensTheNewArea) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 4, 2);
    DrawTarget t;
    ASSERT_TRUE(GetWindowDrawTarget(top, &t));
    for (int i = 0; i < 8; i++) t.pixels[i] = uint8_t(i + 1);
    ASSERT_TRUE(MoveWindow(top, 5, 5, 3, 3, TRUE));
    int32_t w, h;
    // The rows 1 2 3 4 and 5 6 7 8 each lose their last column, and a black third row is added.
    // Pixels stay at their place in the picture, not at their offset in the buffer.
    EXPECT_EQ(TestWindowPixels(top, &w, &h), (std::vector<uint8_t>{1, 2, 3, 5, 6, 7, 0, 0, 0}));
    const headless::Surface* s = SurfaceOf(top);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->screenRect.left, 5);
    EXPECT_EQ(s->screenRect.right, 8);
}

TEST_F(SurfaceTest, ChangedPixelsAreShownOnlyForVisibleWindows) {
    HWND shown = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    // Set apart at x = 20 so that SurfaceOf can tell the two equal sizes apart.
    HWND hidden = Make(WS_POPUP, 20, 0, 10, 10);
    const headless::Surface* s1 = SurfaceOf(shown);
    const headless::Surface* s2 = SurfaceOf(hidden);
    ASSERT_TRUE(s1 && s2);
    uint32_t before1 = s1->shows, before2 = s2->shows;
    pyxle::platform::SurfacePixelsChanged(shown, RECT{0, 0, 5, 5});
    pyxle::platform::SurfacePixelsChanged(hidden, RECT{0, 0, 5, 5});
    pyxle::platform::SurfacePixelsChanged(shown, RECT{20, 20, 30, 30}); // outside: nothing
    // Two calls named this window, but the rectangle from (20, 20) misses its 10 by 10 area and
    // adds no show.
    EXPECT_EQ(s1->shows, before1 + 1);
    EXPECT_EQ(s2->shows, before2);
    pyxle::platform::ShowAllSurfaces();
    EXPECT_EQ(s1->shows, before1 + 2);
    EXPECT_EQ(s2->shows, before2);
}

} // namespace
