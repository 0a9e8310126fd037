// Transfers into windows: clipping to the window and its ancestors, colours through the system
// palette, and palette animation seen at once.
#include "platform/user.h"
#include "tests/platform/GdiTest.h"

#include <cstring>

namespace {

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Every test draws into `top`, a 20 by 10 popup at the origin, so Pixels(top) holds 200 palette
// indexes and pixel (x, y) is element y * 20 + x. A change to the size in SetUp has to be followed
// in the literal 20s, 10s and 200s of the tests.
class WindowBlitTest : public GdiTest {
protected:
    void SetUp() override {
        GdiTest::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "GdiTestWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
        top = Window(WS_POPUP | WS_VISIBLE, 0, 0, 20, 10, nullptr);
        ASSERT_NE(top, nullptr);
    }

    // This works only after SetUp has registered the class. A child's x and y count from its
    // parent's client area and may be negative.
    static HWND Window(DWORD style, int x, int y, int w, int h, HWND parent) {
        return CreateWindowExA(0, "GdiTestWindow", "", style, x, y, w, h, parent, nullptr, nullptr,
                               nullptr);
    }
    static std::vector<uint8_t> Pixels(HWND hwnd) {
        int32_t w = 0, h = 0;
        return TestWindowPixels(hwnd, &w, &h);
    }

    // The identity palette realized in `hwnd`'s DC, and a section with its colours whose
    // pixel (x, y) is 16 * y + x + 10 (all inside the reserved entries).
    Section Stage(HWND hwnd, int32_t width, int32_t height) {
        // The palette is kept in members because tests look up colours in `entries` afterwards and
        // animate or reselect `palette`. Giving the section those same colours makes a blit keep
        // the index values, so tests can compare bytes and not just colours.
        entries = IdentityEntries(false);
        palette = MakePalette(entries);
        HDC dc = GetDC(hwnd);
        SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
        ReleaseDC(hwnd, dc);
        std::vector<RGBQUAD> colors(256);
        for (int i = 0; i < 256; i++) {
            colors[i] = Quad(entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
        }
        // The negative height makes the section top-down, so row y starts at y * stride.
        Section s = MakeSection(width, -height, colors);
        for (int32_t y = 0; y < height; y++) {
            // A value has to stay below 256 to be told apart from the others: a 14 by 14 stage
            // ends at 16 * 13 + 13 + 10 = 231.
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
    // The offset (-2, -3) puts source pixel (2, 3) in the window's corner, and 30 by 30 reaches
    // past both the window and the 14 by 14 source.
    EXPECT_TRUE(BitBlt(dc, -2, -3, 30, 30, stage.dc, 0, 0, SRCCOPY));
    std::vector<uint8_t> pixels = Pixels(top);
    ASSERT_EQ(pixels.size(), 200u);
    for (int y = 0; y < 10; y++) {
        for (int x = 0; x < 20; x++) {
            // Window pixel (0, 0) shows source (2, 3), which is 48 + 2 + 10 = 60. From column 12
            // on the source has run out and the window keeps its 0.
            int expected = x + 2 < 14 && y + 3 < 14 ? 16 * (y + 3) + x + 2 + 10 : 0;
            ASSERT_EQ(pixels[y * 20 + x], expected) << x << "," << y;
        }
    }
    const PALETTEENTRY& e = entries[16 * 3 + 2 + 10];
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(e.peRed, e.peGreen, e.peBlue));
    // Column 20 is the first one outside the window.
    EXPECT_EQ(GetPixel(dc, 20, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 0, -1), CLR_INVALID);
    ReleaseDC(top, dc);
}

TEST_F(WindowBlitTest, ChildWindowsAreClippedToTheirParent) {
    struct Case {
        // The first child lies wholly inside. The second runs over the right and bottom edges and
        // the third over the left and top, each leaving 5 by 4 pixels to see.
        int x, y, w, h;
    } cases[] = {{5, 2, 6, 4}, {15, 6, 10, 10}, {-3, -4, 8, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        HWND child = Window(WS_CHILD | WS_VISIBLE, c.x, c.y, c.w, c.h, top);
        ASSERT_NE(child, nullptr);
        Section stage = Stage(top, 16, 16);
        HDC dc = GetDC(child);
        EXPECT_TRUE(BitBlt(dc, 0, 0, 16, 16, stage.dc, 0, 0, SRCCOPY));
        ReleaseDC(child, dc);
        std::vector<uint8_t> pixels = Pixels(top);
        for (int y = 0; y < 10; y++) {
            for (int x = 0; x < 20; x++) {
                bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                // The index counts from the child's own corner, even when that is cut off: with
                // the child at (-3, -4), top's pixel (0, 0) is child pixel (3, 4), 64 + 3 + 10 =
                // 77.
                int expected = inside ? 16 * (y - c.y) + (x - c.x) + 10 : 0;
                ASSERT_EQ(pixels[y * 20 + x], expected) << x << "," << y;
            }
        }
        // Each case must leave `top` black, since the next one expects 0 everywhere outside its
        // own child.
        DestroyWindow(child);
        DeleteDC(stage.dc);
        std::vector<uint8_t> zeros(200, 0);
        HDC topDc = GetDC(top);
        Section blank = MakeSection(20, 10, {});
        BitBlt(topDc, 0, 0, 20, 10, blank.dc, 0, 0, SRCCOPY);
        ReleaseDC(top, topDc);
        ASSERT_EQ(Pixels(top), zeros);
    }
}

TEST_F(WindowBlitTest, HiddenChildShowsNothing) {
    HWND child = Window(WS_CHILD, 2, 2, 5, 5, top);
    Section stage = Stage(top, 8, 8);
    HDC dc = GetDC(child);
    // Without WS_VISIBLE the transfer still reports success, though no pixel of it reaches the
    // parent.
    EXPECT_TRUE(BitBlt(dc, 0, 0, 8, 8, stage.dc, 0, 0, SRCCOPY));
    ReleaseDC(child, dc);
    EXPECT_EQ(Pixels(top), std::vector<uint8_t>(200, 0));
}

TEST_F(WindowBlitTest, AnimationChangesWhatTheWindowShows) {
    Section stage = Stage(top, 4, 1);
    HDC dc = GetDC(top);
    ASSERT_TRUE(BitBlt(dc, 0, 0, 4, 1, stage.dc, 0, 0, SRCCOPY));
    ASSERT_EQ(Pixels(top)[1], 11);
    // AnimatePalette changes only entries marked PC_RESERVED, so the new entry carries the flag
    // too and stays open to animation.
    PALETTEENTRY fresh = Entry(1, 99, 222, PC_RESERVED);
    ASSERT_TRUE(AnimatePalette(palette, 11, 1, &fresh));
    // GetPixel turns index 11 into a colour at the time of the call, so it sees the new entry
    // without another blit.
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
    EXPECT_EQ(pixels[0], 249);
    EXPECT_EQ(pixels[1], 0);
    // (190, 190, 200) has no exact match and lands on the light grey static, (192, 192, 192).
    EXPECT_EQ(pixels[2], 7);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));

    // StretchDIBits takes the same way, from the BITMAPINFO's table.
    Info256 info = MakeInfo(3, 1, {Quad(0, 0, 250), Quad(250, 250, 250), Quad(1, 1, 1)});
    // Rows of a DIB are padded to four bytes; the last 0 is padding and not a pixel.
    uint8_t bits[4] = {0, 1, 2, 0};
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 3, 1, 0, 0, 3, 1, bits, info.get(), DIB_RGB_COLORS, SRCCOPY),
              1);
    pixels = Pixels(top);
    EXPECT_EQ(pixels[0], 252);
    EXPECT_EQ(pixels[1], 255);
    EXPECT_EQ(pixels[2], 0);
    ReleaseDC(top, dc);
}

TEST_F(WindowBlitTest, PaletteIndexesGoToTheRealizedSlots) {
    Stage(top, 1, 1);
    HDC dc = GetDC(top);
    // DIB_PAL_COLORS looks indexes up in the palette selected into the DC that is drawn to, so
    // this DC needs it selected as well.
    SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    Info256 info = MakeInfo(2, 1, {});
    info.header.biClrUsed = 2;
    WORD indexes[2] = {200, 3};
    // With DIB_PAL_COLORS the colour table holds 16-bit palette indexes in place of RGBQUADs.
    // Pixel value 0 leads to entry 200, which the identity palette keeps in system slot 200.
    std::memcpy(info.colors, indexes, sizeof indexes);
    uint8_t bits[4] = {0, 1, 0, 0};
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 1, 0, 0, 2, 1, bits, info.get(), DIB_PAL_COLORS, SRCCOPY),
              1);
    EXPECT_EQ(Pixels(top)[0], 200);
    EXPECT_EQ(Pixels(top)[1], 3);
    ReleaseDC(top, dc);
}

} // namespace
