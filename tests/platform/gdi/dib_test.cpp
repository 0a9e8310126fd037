// DIB sections: creation, geometry, row order, colour tables, selection and deletion.
#include "platform/kernel.h"
#include "tests/platform/gdi/GdiTest.h"

#include <climits>
#include <cstring>

namespace {

// Tests take a ready Section, which is a bitmap, its bits and the DC it is selected into, or call
// CreateDIBSection themselves where creation is the subject. They write bytes or table entries
// directly and read them back through GDI, so memory layout and GDI's view of it are checked
// against each other.
class DibTest : public GdiTest {};

TEST_F(DibTest, GeometryAndRowOrder) {
    // The stride is the width in bytes rounded up to a multiple of four: 10 gives 12, 13 gives 16,
    // and 4 stays 4. A negative height asks for a top-down section.
    struct Case {
        int32_t width, height, stride;
        bool topDown;
    } cases[] = {{10, 5, 12, false}, {1, -3, 4, true}, {4, 2, 4, false}, {13, -1, 16, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        std::vector<RGBQUAD> colors = DistinctColors();
        Section s = MakeSection(c.width, c.height, colors);
        ASSERT_NE(s.bits, nullptr);
        int32_t rows = c.height < 0 ? -c.height : c.height;

        // The sign of the height survives in dsBmih, while the BITMAP part reports the plain row
        // count. For 10x5 the image size is 12 * 5 = 60 bytes, padding included.
        DIBSECTION ds{};
        ASSERT_EQ(GetObjectA(s.bitmap, sizeof ds, &ds), int(sizeof ds));
        EXPECT_EQ(ds.dsBm.bmWidth, c.width);
        EXPECT_EQ(ds.dsBm.bmHeight, rows);
        EXPECT_EQ(ds.dsBm.bmWidthBytes, c.stride);
        EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
        EXPECT_EQ(ds.dsBm.bmBits, s.bits);
        EXPECT_EQ(ds.dsBmih.biSizeImage, DWORD(c.stride * rows));
        EXPECT_EQ(ds.dsBmih.biHeight, c.height);

        // Counting by stride rather than width makes the padding bytes part of the check.
        for (int32_t i = 0; i < c.stride * rows; i++) ASSERT_EQ(s.bits[i], 0);
        // The first memory row is the picture's top row only in a top-down DIB.
        s.bits[c.width - 1] = 9;
        // This write has to follow the one to the last column: at width 1 both hit the same byte,
        // and the GetPixel check at x = 0 expects 7.
        s.bits[0] = 7;
        // For 10x5 the first memory row is picture row 4, the bottom one.
        int32_t y = c.topDown ? 0 : rows - 1;
        EXPECT_EQ(GetPixel(s.dc, 0, y), RGB(7, 248, 3));
        if (c.width > 1) {
            EXPECT_EQ(GetPixel(s.dc, c.width - 1, y), RGB(9, 246, 4));
        }
        // One step past the right edge, the bottom edge and the left edge must answer CLR_INVALID,
        // even where padding bytes exist in memory.
        EXPECT_EQ(GetPixel(s.dc, c.width, y), CLR_INVALID);
        EXPECT_EQ(GetPixel(s.dc, 0, rows), CLR_INVALID);
        EXPECT_EQ(GetPixel(s.dc, -1, 0), CLR_INVALID);
    }
}

TEST_F(DibTest, ColourTableSizeFollowsClrUsed) {
    std::vector<RGBQUAD> three = {Quad(1, 2, 3), Quad(4, 5, 6), Quad(7, 8, 9)};
    Section s = MakeSection(4, 4, three);
    RGBQUAD out[256]{};
    EXPECT_EQ(GetDIBColorTable(s.dc, 0, 256, out), 3u);
    EXPECT_EQ(out[2].rgbRed, 7);
    // Starting right at the end of a three-entry table leaves nothing to copy, so the answer is 0.
    EXPECT_EQ(GetDIBColorTable(s.dc, 3, 1, out), 0u);
    // A pixel beyond the table reads as black.
    s.bits[0] = 200;
    // The section is bottom-up and four rows high, so bits[0] is the pixel at y = 3.
    EXPECT_EQ(GetPixel(s.dc, 0, 3), RGB(0, 0, 0));

    Section full = MakeSection(4, 4, {});
    // With no colours given the table has the full 256 entries. The request for 300 must be cut to
    // that, as `out` has room for just 256.
    EXPECT_EQ(GetDIBColorTable(full.dc, 0, 300, out), 256u);
}

TEST_F(DibTest, RefusesWhatItCannotHold) {
    HDC dc = CreateCompatibleDC(nullptr);
    // Each row spoils one thing in an otherwise valid 8x8 description. `section` passes a non-null
    // file mapping handle, and the two extreme sizes are there because computing the byte count,
    // or negating INT_MIN, overflows 32 bits.
    struct Case {
        const char* what;
        void (*change)(Info256&);
        UINT usage;
        bool section;
    } cases[] = {
        {"1 bit", [](Info256& i) { i.header.biBitCount = 1; }, DIB_RGB_COLORS, false},
        {"4 bits", [](Info256& i) { i.header.biBitCount = 4; }, DIB_RGB_COLORS, false},
        {"24 bits", [](Info256& i) { i.header.biBitCount = 24; }, DIB_RGB_COLORS, false},
        {"32 bits", [](Info256& i) { i.header.biBitCount = 32; }, DIB_RGB_COLORS, false},
        {"RLE8", [](Info256& i) { i.header.biCompression = BI_RLE8; }, DIB_RGB_COLORS, false},
        {"width 0", [](Info256& i) { i.header.biWidth = 0; }, DIB_RGB_COLORS, false},
        {"width -4", [](Info256& i) { i.header.biWidth = -4; }, DIB_RGB_COLORS, false},
        {"height 0", [](Info256& i) { i.header.biHeight = 0; }, DIB_RGB_COLORS, false},
        {"short header", [](Info256& i) { i.header.biSize = 12; }, DIB_RGB_COLORS, false},
        {"huge", [](Info256& i) { i.header.biWidth = i.header.biHeight = INT_MAX; }, DIB_RGB_COLORS,
         false},
        {"most negative height", [](Info256& i) { i.header.biHeight = INT_MIN; }, DIB_RGB_COLORS,
         false},
        {"usage", [](Info256&) {}, 7, false},
        {"file mapping", [](Info256&) {}, DIB_RGB_COLORS, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Info256 info = MakeInfo(8, 8, {});
        c.change(info);
        // The pointer starts out non-null, so finding null afterwards proves that the failing call
        // cleared it.
        void* bits = &info;
        int dummy = 0;
        // Clearing the error first ties a nonzero code to this call and not to an earlier case.
        SetLastError(0);
        EXPECT_EQ(CreateDIBSection(dc, info.get(), c.usage, &bits, c.section ? &dummy : nullptr, 0),
                  nullptr);
        EXPECT_EQ(bits, nullptr);
        EXPECT_NE(GetLastError(), 0u);
    }
    EXPECT_EQ(CreateDIBSection(dc, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
    DeleteDC(dc);
}

TEST_F(DibTest, PaletteIndexTableTakesTheDcPalette) {
    HDC dc = CreateCompatibleDC(nullptr);
    HPALETTE palette = MakePalette({Entry(10, 20, 30), Entry(40, 50, 60)});
    // The palette has to be in the DC before the section is created, because the indexes are
    // looked up there.
    SelectPalette(dc, palette, FALSE);
    Info256 info = MakeInfo(4, 1, {});
    info.header.biClrUsed = 3;
    // With DIB_PAL_COLORS the table holds 16-bit indexes, so three of them fill six bytes, one and
    // a half RGBQUADs.
    WORD indexes[3] = {1, 0, 9}; // 9 lies beyond the palette
    std::memcpy(info.colors, indexes, sizeof indexes);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, info.get(), DIB_PAL_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    // GetDIBColorTable reads the table of the bitmap selected in the DC, so the section must be
    // selected first.
    SelectObject(dc, bitmap);
    RGBQUAD out[3];
    ASSERT_EQ(GetDIBColorTable(dc, 0, 3, out), 3u);
    // Table entry 0 names palette entry 1, entry 1 names palette entry 0, and the index beyond the
    // palette gives black.
    EXPECT_EQ(out[0].rgbRed, 40);
    EXPECT_EQ(out[1].rgbBlue, 30);
    EXPECT_EQ(out[2].rgbRed + out[2].rgbGreen + out[2].rgbBlue, 0);
    // Palette indexes need a DC to look them up in.
    EXPECT_EQ(CreateDIBSection(nullptr, info.get(), DIB_PAL_COLORS, &bits, nullptr, 0), nullptr);
}

TEST_F(DibTest, SetColourTableRanges) {
    // `answer` is the number of entries written after clipping: 250 plus 10 reaches past 256, so 6
    // remain. With a start of UINT_MAX, start + count wraps to 1, so a bound tested on that sum
    // would wrongly pass.
    struct Case {
        uint32_t tableSize;
        UINT start, count, answer;
    } cases[] = {{256, 0, 256, 256}, {256, 250, 10, 6}, {256, 256, 1, 0},     {256, 10, 0, 0},
                 {16, 10, 10, 6},    {16, 16, 1, 0},    {256, UINT_MAX, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tableSize << " " << c.start << " " << c.count);
        std::vector<RGBQUAD> black(c.tableSize, Quad(0, 0, 0));
        Section s = MakeSection(2, 2, black);
        // One spare element keeps data() pointing at real storage when count is 0.
        std::vector<RGBQUAD> given(c.count + 1, Quad(1, 2, 3));
        EXPECT_EQ(SetDIBColorTable(s.dc, c.start, c.count, given.data()), c.answer);
        RGBQUAD out[256]{};
        ASSERT_EQ(GetDIBColorTable(s.dc, 0, 256, out), c.tableSize);
        for (uint32_t i = 0; i < c.tableSize; i++) {
            // Testing i >= start first keeps the unsigned subtraction from wrapping. Entries
            // outside the written range must still be black.
            bool written = i >= c.start && i - c.start < c.answer;
            EXPECT_EQ(out[i].rgbRed, written ? 1 : 0) << i;
        }
    }
    // A new memory DC has no DIB section selected, so there is no table to set or read.
    HDC empty = CreateCompatibleDC(nullptr);
    RGBQUAD one = Quad(1, 1, 1);
    EXPECT_EQ(SetDIBColorTable(empty, 0, 1, &one), 0u);
    EXPECT_EQ(GetDIBColorTable(empty, 0, 1, &one), 0u);
}

TEST_F(DibTest, SelectedBitmapCannotBeDeletedNorSelectedTwice) {
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(nullptr);
    Info256 info = MakeInfo(4, 4, {});
    HBITMAP bitmap = CreateDIBSection(first, info.get(), DIB_RGB_COLORS, nullptr, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    // The bitmap that was there before is kept, as selecting it back is what frees the section for
    // deletion.
    HGDIOBJ previous = SelectObject(first, bitmap);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    EXPECT_FALSE(DeleteObject(bitmap));
    // The refused deletion must leave the handle valid.
    EXPECT_EQ(GetObjectType(bitmap), DWORD(OBJ_BITMAP));

    EXPECT_EQ(SelectObject(first, previous), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    // After a successful deletion the handle has no type, and deleting it again fails.
    EXPECT_EQ(GetObjectType(bitmap), 0u);
    EXPECT_FALSE(DeleteObject(bitmap));
}

TEST_F(DibTest, DeletingTheDcReleasesItsBitmap) {
    Section s = MakeSection(4, 4, {});
    // MakeSection leaves the bitmap selected in its DC, so the first deletion is refused; it
    // succeeds once that DC is gone.
    EXPECT_FALSE(DeleteObject(s.bitmap));
    EXPECT_TRUE(DeleteDC(s.dc));
    EXPECT_TRUE(DeleteObject(s.bitmap));
}

} // namespace
