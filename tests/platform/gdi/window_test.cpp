// Transfers into windows: clipping to the window and its ancestors, colours through the system
// palette, palette animation seen at once, and only what changed shown.
#include "platform/headless/headless.h"
#include "platform/user.h"
#include "platform/user/user_private.h"
#include "tests/platform/gdi/GdiTest.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The window class needs a procedure, and default handling is enough because the tests draw
// straight into a DC without waiting for paint messages.
LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Tests draw from a Section into a 20x10 popup or other windows and read back the palette indexes
// stored there. Stage prepares the usual source: it realizes an identity palette, so an index in
// the section should arrive unchanged in the window. Expected values can then be worked out from
// coordinates. Tests that skip Stage see the bare system palette instead.
class WindowBlitTest : public GdiTest {
protected:
    void SetUp() override {
        GdiTest::SetUp();
        // The class has to be registered before Window can create anything from it.
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "GdiTestWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
        top = Window(WS_POPUP | WS_VISIBLE, 0, 0, 20, 10, nullptr);
        ASSERT_NE(top, nullptr);
    }

    static HWND Window(DWORD style, int x, int y, int w, int h, HWND parent) {
        return CreateWindowExA(0, "GdiTestWindow", "", style, x, y, w, h, parent, nullptr, nullptr,
                               nullptr);
    }
    // Returns one byte per pixel, row by row from the top, so pixel (x, y) of `top` is at y * 20 +
    // x. The size is dropped because callers know it.
    static std::vector<uint8_t> Pixels(HWND hwnd) {
        int32_t w = 0, h = 0;
        return TestWindowPixels(hwnd, &w, &h);
    }

    // The identity palette realized in `hwnd`'s DC, and a section with its colours whose
    // pixel (x, y) is 16 * y + x + 10 (all inside the reserved entries).
    Section Stage(HWND hwnd, int32_t width, int32_t height) {
        // Entries and palette are kept in the fixture so that a test can look up expected colours
        // or animate the palette after this returns.
        entries = IdentityEntries(false);
        palette = MakePalette(entries);
        HDC dc = GetDC(hwnd);
        SelectPalette(dc, palette, FALSE);
        // Realizing fills the system palette, which outlasts the release of this DC; later blits
        // are matched against it.
        RealizePalette(dc);
        ReleaseDC(hwnd, dc);
        std::vector<RGBQUAD> colors(256);
        for (int i = 0; i < 256; i++) {
            colors[i] = Quad(entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
        }
        // The negative height makes the section top-down, so row y starts at y * stride.
        Section s = MakeSection(width, -height, colors);
        for (int32_t y = 0; y < height; y++) {
            // The cast keeps the low eight bits. In a 200x40 stage the last pixel is 16 * 39 + 199
            // + 10 = 833, stored as 65.
            for (int32_t x = 0; x < width; x++) s.bits[y * s.stride + x] = uint8_t(16 * y + x + 10);
        }
        return s;
    }

    HWND top = nullptr;
    std::vector<PALETTEENTRY> entries;
    HPALETTE palette = nullptr;
};

TEST_F(WindowBlitTest, BitBltIsClippedToTheWindow) {
    Section stage = Stage(top, 14, 14);
    HDC dc = GetDC(top);
    // The negative origin puts stage pixel (2, 3) at window pixel (0, 0), and the 30x30 size
    // reaches past both the window and the stage.
    EXPECT_TRUE(BitBlt(dc, -2, -3, 30, 30, stage.dc, 0, 0, SRCCOPY));
    std::vector<uint8_t> pixels = Pixels(top);
    ASSERT_EQ(pixels.size(), 200u);
    for (int y = 0; y < 10; y++) {
        for (int x = 0; x < 20; x++) {
            // Window columns 12 to 19 lie beyond the 14 columns of the stage and keep 0.
            int expected = x + 2 < 14 && y + 3 < 14 ? 16 * (y + 3) + x + 2 + 10 : 0;
            ASSERT_EQ(pixels[y * 20 + x], expected) << x << "," << y;
        }
    }
    // The corner shows index 16 * 3 + 2 + 10 = 60, and GetPixel turns it back into that entry's
    // colour.
    const PALETTEENTRY& e = entries[16 * 3 + 2 + 10];
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(e.peRed, e.peGreen, e.peBlue));
    EXPECT_EQ(GetPixel(dc, 20, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 0, -1), CLR_INVALID);
    ReleaseDC(top, dc);
}

TEST_F(WindowBlitTest, ChildWindowsAreClippedToTheirParent) {
    // The children lie fully inside, past the right and bottom edges, and past the left and top
    // edges.
    struct Case {
        int x, y, w, h;
    } cases[] = {{5, 2, 6, 4}, {15, 6, 10, 10}, {-3, -4, 8, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        HWND child = Window(WS_CHILD | WS_VISIBLE, c.x, c.y, c.w, c.h, top);
        ASSERT_NE(child, nullptr);
        // The last values of a 16x16 stage wrap past 255, but the visible parts stop well before
        // that: the third child shows at most 16 * 7 + 7 + 10 = 129.
        Section stage = Stage(top, 16, 16);
        HDC dc = GetDC(child);
        EXPECT_TRUE(BitBlt(dc, 0, 0, 16, 16, stage.dc, 0, 0, SRCCOPY));
        ReleaseDC(child, dc);
        // The pixels are read from the parent, so the child's drawing must appear at its place
        // there.
        std::vector<uint8_t> pixels = Pixels(top);
        for (int y = 0; y < 10; y++) {
            for (int x = 0; x < 20; x++) {
                bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                // The third child starts at (-3, -4), so parent pixel (0, 0) shows stage pixel (3,
                // 4): 16 * 4 + 3 + 10 = 77.
                int expected = inside ? 16 * (y - c.y) + (x - c.x) + 10 : 0;
                ASSERT_EQ(pixels[y * 20 + x], expected) << x << "," << y;
            }
        }
        DestroyWindow(child);
        DeleteDC(stage.dc);
        std::vector<uint8_t> zeros(200, 0);
        // The parent is painted back to index 0 so that the next case does not find pixels left by
        // this child.
        HDC topDc = GetDC(top);
        Section blank = MakeSection(20, 10, {});
        BitBlt(topDc, 0, 0, 20, 10, blank.dc, 0, 0, SRCCOPY);
        ReleaseDC(top, topDc);
        ASSERT_EQ(Pixels(top), zeros);
    }
}

TEST_F(WindowBlitTest, HiddenChildShowsNothing) {
    // Without WS_VISIBLE the blit still reports success, yet nothing reaches the parent.
    HWND child = Window(WS_CHILD, 2, 2, 5, 5, top);
    Section stage = Stage(top, 8, 8);
    HDC dc = GetDC(child);
    EXPECT_TRUE(BitBlt(dc, 0, 0, 8, 8, stage.dc, 0, 0, SRCCOPY));
    ReleaseDC(child, dc);
    EXPECT_EQ(Pixels(top), std::vector<uint8_t>(200, 0));
}

TEST_F(WindowBlitTest, AnimationChangesWhatTheWindowShows) {
    Section stage = Stage(top, 4, 1);
    HDC dc = GetDC(top);
    ASSERT_TRUE(BitBlt(dc, 0, 0, 4, 1, stage.dc, 0, 0, SRCCOPY));
    // The stage row is 10, 11, 12, 13, so pixel 1 holds the index that is animated next.
    ASSERT_EQ(Pixels(top)[1], 11);
    PALETTEENTRY fresh = Entry(1, 99, 222, PC_RESERVED);
    ASSERT_TRUE(AnimatePalette(palette, 11, 1, &fresh));
    // GetPixel looks the index up in the current system palette, so the new colour shows without
    // another blit.
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(1, 99, 222));
    EXPECT_EQ(Pixels(top)[1], 11); // the same index, shown in its new colour
    ReleaseDC(top, dc);
}

TEST_F(WindowBlitTest, ForeignColoursGoToTheNearestSystemColour) {
    // The system palette holds only the statics; the rest is black.
    Section s = MakeSection(3, 1, {Quad(250, 5, 5), Quad(0, 0, 0), Quad(190, 190, 200)});
    const uint8_t row[3] = {0, 1, 2};
    std::memcpy(s.bits, row, 3);
    HDC dc = GetDC(top);
    ASSERT_TRUE(BitBlt(dc, 0, 0, 3, 1, s.dc, 0, 0, SRCCOPY));
    std::vector<uint8_t> pixels = Pixels(top);
    // Pure red is static 13, which sits in slot 13 + 236 = 249. The light grey goes to (192, 192,
    // 192) in slot 7.
    EXPECT_EQ(pixels[0], 249);
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[2], 7);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));

    // StretchDIBits takes the same way, from the BITMAPINFO's table.
    Info256 info = MakeInfo(3, 1, {Quad(0, 0, 250), Quad(250, 250, 250), Quad(1, 1, 1)});
    // A three-pixel row is padded to four bytes.
    uint8_t bits[4] = {0, 1, 2, 0};
    // The answer is the number of scan lines, here 1.
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 3, 1, 0, 0, 3, 1, bits, info.get(), DIB_RGB_COLORS, SRCCOPY),
              1);
    pixels = Pixels(top);
    // Blue is static 16 in slot 252. (250, 250, 250) is closer to white in 255 than to the cream
    // (255, 251, 240) in 250.
    EXPECT_EQ(pixels[0], 252);
    EXPECT_EQ(pixels[1], 255);
    EXPECT_EQ(pixels[2], 0);
    ReleaseDC(top, dc);
}

TEST_F(WindowBlitTest, PaletteIndexesGoToTheRealizedSlots) {
    // Called to realize the palette; the section it returns is not needed.
    Stage(top, 1, 1);
    HDC dc = GetDC(top);
    // The index table is resolved through the palette of this DC, so it has to be selected and
    // realized here as well.
    SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    Info256 info = MakeInfo(2, 1, {});
    info.header.biClrUsed = 2;
    // Pixel 0 goes through table entry 0 to logical entry 200 and on to slot 200; pixel 1 ends in
    // static slot 3.
    WORD indexes[2] = {200, 3};
    std::memcpy(info.colors, indexes, sizeof indexes);
    uint8_t bits[4] = {0, 1, 0, 0};
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 1, 0, 0, 2, 1, bits, info.get(), DIB_PAL_COLORS, SRCCOPY),
              1);
    EXPECT_EQ(Pixels(top)[0], 200);
    EXPECT_EQ(Pixels(top)[1], 3);
    ReleaseDC(top, dc);
}

// The rectangles shown of a window's surface since they were last taken.
std::vector<RECT> TakeShown(HWND hwnd) {
    const pyxle::platform::user::Window* w = pyxle::platform::user::Find(hwnd);
    // An unknown window or surface gives the same empty list as a window where nothing was shown.
    if (!w) return {};
    auto it = pyxle::platform::headless::S().surfaces.find(w->surface);
    if (it == pyxle::platform::headless::S().surfaces.end()) return {};
    std::vector<RECT> shown = std::move(it->second.shownRects);
    // A moved-from vector has no promised content, so it is cleared to make the next take start
    // from nothing.
    it->second.shownRects.clear();
    return shown;
}

bool SameRects(const std::vector<RECT>& a, const std::vector<RECT>& b) {
    // The form with both ends also compares the lengths, and the order of the rectangles matters.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RECT& p, const RECT& q) {
        return p.left == q.left && p.top == q.top && p.right == q.right && p.bottom == q.bottom;
    });
}

std::string Describe(const std::vector<RECT>& rects) {
    std::string out;
    for (const RECT& r : rects)
        out += "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
               std::to_string(r.right) + "," + std::to_string(r.bottom) + "} ";
    return out;
}

// A blit of a stage to its window shows what differs from what the window held, found from
// both ends of each row whatever the row's length, with rows that changed near each other
// shown as one rectangle and rows far apart as rectangles of their own.
TEST_F(WindowBlitTest, ABlitShowsOnlyThePixelsThatChanged) {
    struct Point {
        int x, y;
    };
    // `changed` lists the pixels to alter and `shown` the rectangles expected, with right and
    // bottom exclusive: pixels 37 and 150 of row 5 give {37, 5, 151, 6}. A point must not appear
    // twice in a case, or its two changes would cancel out.
    struct Case {
        const char* what;
        std::vector<Point> changed;
        std::vector<RECT> shown;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"the first pixel", {{0, 0}}, {{0, 0, 1, 1}}},
        {"the last pixel", {{199, 39}}, {{199, 39, 200, 40}}},
        {"in the last block's overlap", {{170, 8}}, {{170, 8, 171, 9}}},
        {"two ends of a row", {{37, 5}, {150, 5}}, {{37, 5, 151, 6}}},
        {"a word's last byte and the next's first", {{7, 1}, {8, 1}}, {{7, 1, 9, 2}}},
        {"rows near each other", {{10, 2}, {12, 6}}, {{10, 2, 13, 7}}},
        {"wide rows far apart",
         {{0, 2}, {199, 2}, {0, 30}, {199, 30}},
         {{0, 2, 200, 3}, {0, 30, 200, 31}}},
    };
    HWND wide = Window(WS_POPUP | WS_VISIBLE, 0, 0, 200, 40, nullptr);
    ASSERT_NE(wide, nullptr);
    Section stage = Stage(wide, 200, 40);
    HDC dc = GetDC(wide);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This first blit brings the window level with the stage, including what the previous case
        // altered, and its rectangles are thrown away so that the second blit is measured alone.
        ASSERT_TRUE(BitBlt(dc, 0, 0, 200, 40, stage.dc, 0, 0, SRCCOPY));
        TakeShown(wide);
        // XOR with a nonzero value is sure to change the byte.
        for (const Point& p : c.changed) stage.bits[p.y * stage.stride + p.x] ^= 0x55;
        ASSERT_TRUE(BitBlt(dc, 0, 0, 200, 40, stage.dc, 0, 0, SRCCOPY));
        std::vector<RECT> shown = TakeShown(wide);
        EXPECT_TRUE(SameRects(shown, c.shown)) << Describe(shown);
        std::vector<uint8_t> pixels = Pixels(wide);
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 200; x++)
                ASSERT_EQ(pixels[size_t(y * 200 + x)], stage.bits[y * stage.stride + x])
                    << x << "," << y;
    }
    // A part of the stage to another place: the window's own coordinates are shown.
    stage.bits[8 * stage.stride + 7] ^= 0x55;
    // Source (3, 2) goes to (5, 7), a shift of 2 right and 5 down.
    ASSERT_TRUE(BitBlt(dc, 5, 7, 50, 20, stage.dc, 3, 2, SRCCOPY));
    std::vector<RECT> shown = TakeShown(wide);
    EXPECT_FALSE(shown.empty());
    // The window is made equal to the stage again and the list emptied before the pixel is changed
    // once more.
    ASSERT_TRUE(BitBlt(dc, 0, 0, 200, 40, stage.dc, 0, 0, SRCCOPY));
    TakeShown(wide);
    stage.bits[8 * stage.stride + 7] ^= 0x55;
    ASSERT_TRUE(BitBlt(dc, 5, 7, 50, 20, stage.dc, 3, 2, SRCCOPY));
    shown = TakeShown(wide);
    // The window held the stage at (0, 0); at (5, 7) from (3, 2) every row but the unchanged
    // parts differs, and the changed source pixel (7, 8) lands on (9, 13).
    std::vector<uint8_t> pixels = Pixels(wide);
    EXPECT_EQ(pixels[13 * 200 + 9], stage.bits[8 * stage.stride + 7]);
    bool covered = false;
    for (const RECT& r : shown)
        covered = covered || (r.left <= 9 && 9 < r.right && r.top <= 13 && 13 < r.bottom);
    EXPECT_TRUE(covered) << Describe(shown);
    for (const RECT& r : shown) {
        // The blit covers x from 5 up to 5 + 50 = 55 and y from 7 up to 7 + 20 = 27, so nothing
        // outside that may be shown.
        EXPECT_GE(r.left, 5);
        EXPECT_GE(r.top, 7);
        EXPECT_LE(r.right, 55);
        EXPECT_LE(r.bottom, 27);
    }
    ReleaseDC(wide, dc);
}

} // namespace
