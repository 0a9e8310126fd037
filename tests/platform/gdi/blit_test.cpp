// BitBlt and StretchDIBits between memory DCs: clipping, row order, colour translation.
#include "tests/platform/gdi/GdiTest.h"

#include <climits>
#include <cstring>

namespace {

// Addresses pixels from the top left whatever the row order in memory, so one set of expected
// values serves both bottom-up and top-down sections.
class BlitTest : public GdiTest {
protected:
    // Picture pixel (x, y) of a section `height` rows high (top-down when height < 0).
    static uint8_t& At(const Section& s, int32_t height, int32_t x, int32_t y) {
        int32_t rows = height < 0 ? -height : height;
        // Bottom-up sections store the lowest picture row first. With 5 rows and a stride of 8,
        // pixel (2, 0) is at 4 * 8 + 2 = 34, and in a top-down section at 2.
        return s.bits[(height < 0 ? y : rows - 1 - y) * s.stride + x];
    }
    static void Fill(const Section& s, int32_t width, int32_t height, uint8_t base) {
        int32_t rows = height < 0 ? -height : height;
        for (int32_t y = 0; y < rows; y++) {
            // With base 0 this is the pattern of Counting. Rows are 16 apart, so pixels stay
            // distinct while the width is at most 16.
            for (int32_t x = 0; x < width; x++) At(s, height, x, y) = uint8_t(base + y * 16 + x);
        }
    }
};

// Destination corner, size and source corner of one transfer; `what` names the case when it fails.
struct ClipCase {
    const char* what;
    int x, y, w, h, sx, sy;
};

// The source is 7 by 5 and the target 9 by 7. From (6, 4), for example, only 3 columns and 3 rows
// fit. A source origin of (-4, -3) leaves the first 4 columns and 3 rows of the destination
// untouched, and source pixel (0, 0) lands on (4, 3). In the extreme cases sums such as INT_MAX -
// 1 + 3 do not fit in an int, so the clipping must not depend on them.
const ClipCase kClipCases[] = {
    {"whole", 0, 0, 7, 5, 0, 0},
    {"inner", 2, 1, 3, 2, 4, 3},
    {"negative destination origin", -3, -2, 7, 5, 0, 0},
    {"beyond right and bottom", 6, 4, 7, 5, 0, 0},
    {"negative source origin", 0, 0, 7, 5, -4, -3},
    {"source beyond its edges", 1, 1, 7, 5, 5, 4},
    {"zero width", 0, 0, 0, 5, 0, 0},
    {"zero height", 0, 0, 7, 0, 0, 0},
    {"negative size", 3, 3, -3, -2, 0, 0},
    {"wholly outside", 20, 0, 4, 4, 0, 0},
    {"source wholly outside", 0, 0, 4, 4, -10, 0},
    {"extreme destination", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0},
    {"extreme size", 0, 0, INT_MAX, INT_MAX, INT_MIN, INT_MIN},
    {"extreme source", 0, 0, 3, 3, INT_MAX - 1, INT_MAX - 1},
};

constexpr int32_t kSourceWidth = 7, kSourceRows = 5, kTargetWidth = 9, kTargetRows = 7;

// What a transfer must leave in a target that held 0xEE: source pixel (sx + dx, sy + dy) at
// (x + dx, y + dy) wherever both lie inside their pictures.
int Expected(const ClipCase& c, int64_t X, int64_t Y, uint8_t (*source)(int64_t, int64_t)) {
    // 64 bits are needed because X - INT_MIN overflows an int. In that case dx is at least
    // 2147483648, beyond the width INT_MAX, so the pixel counts as untouched.
    int64_t dx = X - c.x, dy = Y - c.y;
    // For a zero or negative size, a dx or dy that is not negative is already past the end, so
    // such a transfer changes nothing.
    if (dx < 0 || dy < 0 || dx >= c.w || dy >= c.h) return 0xEE;
    int64_t sx = c.sx + dx, sy = c.sy + dy;
    if (sx < 0 || sy < 0 || sx >= kSourceWidth || sy >= kSourceRows) return 0xEE;
    return source(sx, sy);
}

// Within the 7 by 5 source the highest value is 4 * 16 + 6 = 70, so a copied pixel cannot be
// mistaken for the 0xEE background.
uint8_t Counting(int64_t x, int64_t y) {
    return uint8_t(y * 16 + x);
}

// Runs the clip cases for each pairing of bottom-up and top-down bitmaps, since the row order must
// not affect where a pixel lands.
TEST_F(BlitTest, BitBltClipsToBothBitmaps) {
    std::vector<RGBQUAD> colors = DistinctColors();
    for (int32_t sourceSign : {1, -1}) {
        for (int32_t targetSign : {1, -1}) {
            for (const ClipCase& c : kClipCases) {
                SCOPED_TRACE(testing::Message() << c.what << " " << sourceSign << targetSign);
                Section source = MakeSection(kSourceWidth, sourceSign * kSourceRows, colors);
                Section target = MakeSection(kTargetWidth, targetSign * kTargetRows, colors);
                Fill(source, kSourceWidth, sourceSign * kSourceRows, 0);
                std::memset(target.bits, 0xEE, size_t(target.stride) * kTargetRows);
                // Succeeds even when clipping leaves nothing to copy; the pixel check below tells
                // whether anything was written.
                EXPECT_TRUE(BitBlt(target.dc, c.x, c.y, c.w, c.h, source.dc, c.sx, c.sy, SRCCOPY));
                for (int32_t Y = 0; Y < kTargetRows; Y++) {
                    for (int32_t X = 0; X < kTargetWidth; X++) {
                        ASSERT_EQ(At(target, targetSign * kTargetRows, X, Y),
                                  Expected(c, X, Y, Counting))
                            << X << "," << Y;
                    }
                }
                DeleteDC(source.dc);
                DeleteDC(target.dc);
            }
        }
    }
}

TEST_F(BlitTest, StretchDIBitsClipsToBothBitmaps) {
    std::vector<RGBQUAD> colors = DistinctColors();
    Info256 info = MakeInfo(kSourceWidth, -kSourceRows, colors); // top-down: origin top-left
    // Rows of 7 pixels take 8 bytes each, as DIB rows are padded to a multiple of 4.
    std::vector<uint8_t> pixels(8 * kSourceRows);
    for (int y = 0; y < kSourceRows; y++) {
        for (int x = 0; x < kSourceWidth; x++) pixels[y * 8 + x] = Counting(x, y);
    }
    for (const ClipCase& c : kClipCases) {
        SCOPED_TRACE(c.what);
        Section target = MakeSection(kTargetWidth, kTargetRows, colors);
        std::memset(target.bits, 0xEE, size_t(target.stride) * kTargetRows);
        // Source and destination sizes are the same, because a transfer that stretches is refused.
        int rows = StretchDIBits(target.dc, c.x, c.y, c.w, c.h, c.sx, c.sy, c.w, c.h, pixels.data(),
                                 info.get(), DIB_RGB_COLORS, SRCCOPY);
        // The result is the height asked for, not the rows that survive clipping: the case at (6,
        // 4) answers 5 although 3 rows land. A width or height that is not positive answers 0.
        EXPECT_EQ(rows, c.w > 0 && c.h > 0 ? c.h : 0);
        for (int32_t Y = 0; Y < kTargetRows; Y++) {
            for (int32_t X = 0; X < kTargetWidth; X++) {
                ASSERT_EQ(At(target, kTargetRows, X, Y), Expected(c, X, Y, Counting))
                    << X << "," << Y;
            }
        }
        DeleteDC(target.dc);
    }
}

// For a bottom-up source, sy = 0 is the lowest picture row, while the copied block keeps its
// upright order in the target.
TEST_F(BlitTest, StretchDIBitsCountsBottomUpSourceRowsFromTheLowerEdge) {
    std::vector<RGBQUAD> colors = DistinctColors();
    Info256 info = MakeInfo(4, 4, colors); // bottom-up: memory row 0 is the picture's row 3
    std::vector<uint8_t> pixels(16);
    for (int row = 0; row < 4; row++) {
        // Gives the pixel in picture row y and column x the value 10 * y + x, so an expected 31
        // reads as row 3, column 1.
        for (int x = 0; x < 4; x++) pixels[row * 4 + x] = uint8_t(10 * (3 - row) + x);
    }
    // With sy = 1 and two rows, the block covers picture rows 2 and 1; the upper one comes first
    // in the target, giving 10, 11, 20, 21.
    struct Case {
        int sx, sy, w, h;
        std::vector<uint8_t> rows; // target rows 0.., columns 0..w-1
    } cases[] = {
        {1, 0, 2, 1, {31, 32}},
        {0, 1, 2, 2, {10, 11, 20, 21}},
        {2, 3, 2, 1, {2, 3}},
        {0, 3, 1, 2, {0}}, // reaches a row above the picture: its top row lands on row 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy);
        Section target = MakeSection(4, -4, colors);
        std::memset(target.bits, 0xEE, size_t(target.stride) * 4);
        EXPECT_EQ(StretchDIBits(target.dc, 0, 0, c.w, c.h, c.sx, c.sy, c.w, c.h, pixels.data(),
                                info.get(), DIB_RGB_COLORS, SRCCOPY),
                  c.h);
        for (size_t k = 0; k < c.rows.size(); k++) {
            int x = int(k) % c.w, y = int(k) / c.w;
            // Rows reaching above the picture have no source, so the real ones start lower. For sy
            // = 3 and h = 2 the shift is 3 + 2 - 4 = 1.
            if (c.sy + c.h > 4) y += c.sy + c.h - 4;
            EXPECT_EQ(At(target, -4, x, y), c.rows[k]) << k;
        }
    }
}

// The first call succeeds and shows the setup to be good; each later one spoils a single thing and
// must answer 0.
TEST_F(BlitTest, StretchDIBitsRefusals) {
    Section target = MakeSection(4, 4, {});
    Info256 info = MakeInfo(4, 4, {});
    uint8_t pixels[16] = {};
    auto call = [&](int dw, int sw, const Info256& i, UINT usage, DWORD rop) {
        return StretchDIBits(target.dc, 0, 0, dw, 2, 0, 0, sw, 2, pixels, i.get(), usage, rop);
    };
    EXPECT_EQ(call(2, 2, info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(call(2, 3, info, DIB_RGB_COLORS, SRCCOPY), 0); // stretched
    // The sizes agree, so it is the negative width that is refused here.
    EXPECT_EQ(call(-2, -2, info, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(call(2, 2, info, DIB_RGB_COLORS, 0x42), 0);
    EXPECT_EQ(call(2, 2, info, 5, SRCCOPY), 0);
    Info256 wrong = info;
    wrong.header.biBitCount = 24;
    EXPECT_EQ(call(2, 2, wrong, DIB_RGB_COLORS, SRCCOPY), 0);
    wrong = info;
    // Four rows of 4 bytes need 16. The 0 left there by MakeInfo is accepted, as the first call
    // shows.
    wrong.header.biSizeImage = 15; // smaller than the rows it claims
    EXPECT_EQ(call(2, 2, wrong, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(target.dc, 0, 0, 2, 2, 0, 0, 2, 2, nullptr, info.get(), 0, SRCCOPY), 0);
    // A memory DC with no section selected has no 8-bit pixels to receive the rows.
    HDC empty = CreateCompatibleDC(nullptr);
    EXPECT_EQ(StretchDIBits(empty, 0, 0, 2, 2, 0, 0, 2, 2, pixels, info.get(), 0, SRCCOPY), 0);
}

TEST_F(BlitTest, TranslatesToTheTargetTable) {
    std::vector<RGBQUAD> colors = DistinctColors();
    std::vector<RGBQUAD> other = colors;
    // Entry 5 loses its colour to entry 9, and the colour of 9 is then nowhere in the target. An
    // exact match and a nearest match are thus tested in one row.
    other[5] = Quad(250, 250, 250);
    other[9] = colors[5];
    Section source = MakeSection(4, 1, colors);
    Section target = MakeSection(4, 1, other);
    const uint8_t row[4] = {5, 9, 200, 0};
    std::memcpy(source.bits, row, 4);
    ASSERT_TRUE(BitBlt(target.dc, 0, 0, 4, 1, source.dc, 0, 0, SRCCOPY));
    // 5 goes to where its colour lies; 9, whose colour went elsewhere, to its nearest.
    EXPECT_EQ(target.bits[0], 9);
    // Entry 10, (10, 245, 5), is off by one in all three components, entry 8 in only two.
    EXPECT_EQ(target.bits[1], 8); // (9, 246, 4) is nearest to entry 8's (8, 247, 4)
    EXPECT_EQ(target.bits[2], 200);
    EXPECT_EQ(target.bits[3], 0);

    // A change of either table is seen by the next transfer.
    SetDIBColorTable(target.dc, 0, 256, colors.data());
    // Both tables are now the same, so the indexes must arrive unchanged; a translation kept from
    // the first transfer would still give 9 and 8.
    ASSERT_TRUE(BitBlt(target.dc, 0, 0, 4, 1, source.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(0, std::memcmp(target.bits, row, 4));
    // Now only the source table changes: its entry 200 takes colour 17, so the pixel value 200
    // must come out as 17.
    SetDIBColorTable(source.dc, 200, 1, &colors[17]);
    ASSERT_TRUE(BitBlt(target.dc, 0, 0, 4, 1, source.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(target.bits[2], 17);
}

// The target table has just two entries, so each result must be 0 or 1. (200, 190, 180) is nearer
// to white; the dark grey and the black go to entry 1.
TEST_F(BlitTest, SmallTargetTableTakesTheNearest) {
    Section source = MakeSection(3, 1, {Quad(10, 10, 10), Quad(200, 190, 180), Quad(0, 0, 0)});
    Section target = MakeSection(3, 1, {Quad(255, 255, 255), Quad(0, 0, 0)});
    const uint8_t row[3] = {0, 1, 2};
    std::memcpy(source.bits, row, 3);
    ASSERT_TRUE(BitBlt(target.dc, 0, 0, 3, 1, source.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(target.bits[0], 1);
    EXPECT_EQ(target.bits[1], 0);
    EXPECT_EQ(target.bits[2], 1);
    // GetPixel answers the colour behind the index, so index 1 reads as black.
    EXPECT_EQ(GetPixel(target.dc, 0, 0), RGB(0, 0, 0));
}

TEST_F(BlitTest, StretchDIBitsTranslatesEachTable) {
    std::vector<RGBQUAD> colors = DistinctColors();
    Section target = MakeSection(2, 1, colors);
    uint8_t pixels[4] = {0, 1, 0, 0};
    // Two tables in turn: each call must use its own.
    for (int pass = 0; pass < 2; pass++) {
        // The pixels stay 0 and 1 in both passes and only the table differs. Reusing the first
        // pass's translation would give 30 and 31 again.
        Info256 info = MakeInfo(2, 1, {colors[pass ? 40 : 30], colors[pass ? 41 : 31]});
        ASSERT_EQ(StretchDIBits(target.dc, 0, 0, 2, 1, 0, 0, 2, 1, pixels, info.get(),
                                DIB_RGB_COLORS, SRCCOPY),
                  1);
        EXPECT_EQ(target.bits[0], pass ? 40 : 30);
        EXPECT_EQ(target.bits[1], pass ? 41 : 31);
    }
    // Palette indexes look up the target DC's palette.
    auto entry = [&](int i) {
        return Entry(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue);
    };
    HPALETTE palette = MakePalette({entry(3), entry(77)});
    SelectPalette(target.dc, palette, FALSE);
    Info256 info = MakeInfo(2, 1, {});
    // MakeInfo got no colours and left this 0, but the table about to be written has two entries.
    info.header.biClrUsed = 2;
    WORD indexes[2] = {1, 0};
    // With DIB_PAL_COLORS the colour table holds 16-bit palette indexes instead of RGBQUADs. Pixel
    // 0 goes through index 1 to the palette's second colour, found at 77 in the target; pixel 1
    // goes through index 0 to 3.
    std::memcpy(info.colors, indexes, sizeof indexes);
    ASSERT_EQ(StretchDIBits(target.dc, 0, 0, 2, 1, 0, 0, 2, 1, pixels, info.get(), DIB_PAL_COLORS,
                            SRCCOPY),
              1);
    EXPECT_EQ(target.bits[0], 77);
    EXPECT_EQ(target.bits[1], 3);
}

// The result must be as if the source had been read in full before anything was written. Moving
// right by one, a plain left-to-right copy would repeat column 0 along the row; the other
// directions catch the opposite orders.
TEST_F(BlitTest, OverlappingCopyWithinOneBitmap) {
    // With no colours given the table is all zero, so the values expected below hold only if
    // indexes are copied as they are, without matching colours.
    Section s = MakeSection(4, 4, {});
    struct Case {
        int x, y, sx, sy;
    } cases[] = {{0, 1, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, 1, 0}, {1, 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << c.y << c.sx << c.sy);
        // Restores the pattern, since the previous case has overwritten part of it.
        Fill(s, 4, 4, 0);
        ASSERT_TRUE(BitBlt(s.dc, c.x, c.y, 3, 3, s.dc, c.sx, c.sy, SRCCOPY));
        for (int y = 0; y < 3; y++) {
            for (int x = 0; x < 3; x++) {
                EXPECT_EQ(At(s, 4, c.x + x, c.y + y), Counting(c.sx + x, c.sy + y));
            }
        }
    }
}

// Refused are another raster operation, a DC without a section on either side, the screen as a
// source and a null target. The screen as a target is accepted, yet its pixels cannot be read
// back.
TEST_F(BlitTest, BitBltRefusals) {
    Section source = MakeSection(4, 4, {});
    Section target = MakeSection(4, 4, {});
    HDC empty = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    EXPECT_FALSE(BitBlt(target.dc, 0, 0, 2, 2, source.dc, 0, 0, 0x42));
    EXPECT_FALSE(BitBlt(target.dc, 0, 0, 2, 2, empty, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(empty, 0, 0, 2, 2, source.dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(target.dc, 0, 0, 2, 2, screen, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 2, 2, source.dc, 0, 0, SRCCOPY));
    EXPECT_TRUE(BitBlt(screen, 0, 0, 2, 2, source.dc, 0, 0, SRCCOPY)); // shows nothing
    EXPECT_EQ(GetPixel(screen, 0, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(empty, 0, 0), CLR_INVALID);
    ReleaseDC(nullptr, screen);
}

} // namespace
