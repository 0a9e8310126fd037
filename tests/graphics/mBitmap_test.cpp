// mBitmap storage: geometry of both kinds of creation, refused sizes, failures, release,
// the colour table, copy settings and the row order in memory.
#include "tests/graphics/BitmapTest.h"

#include <climits>
#include <cstring>
#include <vector>

namespace {

// The vector must have its 256 entries before the call, because the loader writes through a bare
// pointer. These tests add no palette resource, so the built-in colours come back.
std::vector<RGBQUAD> DefaultColors() {
    std::vector<RGBQUAD> colors(256);
    mBitmap::LoadDefaultPalette(colors.data());
    return colors;
}

// 256 colours, each distinct and none in the default palette: (i, 255 - i, 77).
std::vector<RGBQUAD> OwnColors() {
    std::vector<RGBQUAD> colors(256);
    // As no two entries are alike, a table copied with a shift of even one index no longer
    // matches.
    for (int i = 0; i < 256; i++) colors[i] = Rgb(BYTE(i), BYTE(255 - i), 77);
    return colors;
}

// Compares raw bytes, the reserved one included. The null check comes first because deep bitmaps
// and the placeholder have no table; both sides must hold at least count entries.
bool TableIs(const mBitmap& b, const std::vector<RGBQUAD>& colors, uint32_t count) {
    return b.info->colors && std::memcmp(b.info->colors, colors.data(), count * 4) == 0;
}

class BitmapStorageTest : public BitmapTest {};

TEST_F(BitmapStorageTest, NewBitmapIsThePlaceholder) {
    mBitmap b;
    ExpectPlaceholder(b);
    EXPECT_EQ(b.info->transparentIndex, 0u);
    EXPECT_EQ(b.info->flags, 0u);
    EXPECT_EQ(b.info->remapActive, 0u);
    EXPECT_EQ(TestLiveGlobalBlocks(), 0u);
}

TEST_F(BitmapStorageTest, CreateGeometry) {
    // Rows are padded to four bytes: 10 pixels of 8 bits take 12 bytes, and 9 pixels of 4 bits are
    // 36 bits, which take 8. A positive height puts the bottom row first in memory, so rowStep is
    // the stride negated. Depths up to 8 have a table of 2 to the power of bitCount colours;
    // deeper ones have none.
    struct Case {
        int32_t width, height, bitCount;
        int32_t stride, rowStep;
        uint32_t colors;
    } cases[] = {
        {10, 5, 8, 12, -12, 256}, {10, -5, 8, 12, 12, 256}, {9, 2, 4, 8, -8, 16},
        {1, 1, 1, 4, -4, 2},      {3, -2, 24, 12, 12, 0},   {5, 3, 32, 20, -20, 0},
        {4, 4, 16, 8, -8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bitCount);
        mBitmap b(c.width, c.height, c.bitCount);
        const BitmapInfo* i = b.info;
        // The sign of the requested height chooses the row order. info keeps the positive height
        // and records the order in topDown.
        int32_t height = c.height < 0 ? -c.height : c.height;
        EXPECT_EQ(i->width, c.width);
        EXPECT_EQ(i->height, height);
        EXPECT_EQ(i->bitCount, c.bitCount);
        EXPECT_EQ(i->planes, 1u);
        EXPECT_EQ(i->stride, c.stride);
        EXPECT_EQ(i->rowStep, c.rowStep);
        EXPECT_EQ(i->topDown, c.height < 0 ? 1u : 0u);
        // Bottom-up, the top row is the last one in memory: for 10 x 5 it starts at byte 4 * 12 =
        // 48. Adding rowStep then moves down the picture in either order.
        EXPECT_EQ(i->topRow - i->bits, c.height < 0 ? 0 : (height - 1) * c.stride);
        EXPECT_EQ(i->memoryDC, nullptr);

        // One block: header, colours, pixels.
        auto* block = static_cast<uint8_t*>(GlobalLock(b.pixelBlock));
        GlobalUnlock(b.pixelBlock);
        // For the first case this is 40 + 1024 + 60 = 1124 bytes. One block means one allocation
        // and one release, but also that header, colours and pixels all go stale together when the
        // bitmap is made again.
        EXPECT_EQ(GlobalSize(b.pixelBlock), SIZE_T(40 + 4 * c.colors + height * c.stride));
        EXPECT_EQ(reinterpret_cast<uint8_t*>(i->header), block);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(b.drawInfo), block);
        // Without colours the pointer is null rather than pointing at the pixels, which then start
        // directly behind the header.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(i->colors), c.colors ? block + 40 : nullptr);
        EXPECT_EQ(i->bits, block + 40 + 4 * c.colors);

        const BITMAPINFOHEADER& h = *i->header;
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, c.width);
        // The header has the positive height even for a top-down bitmap, although a DIB would mark
        // that with a negative one. Code that needs the row order must take it from info.
        EXPECT_EQ(h.biHeight, height);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, c.bitCount);
        EXPECT_EQ(h.biCompression, DWORD(BI_RGB));
        EXPECT_EQ(h.biSizeImage, 0u);
        EXPECT_EQ(h.biXPelsPerMeter, 0);
        EXPECT_EQ(h.biYPelsPerMeter, 0);
        EXPECT_EQ(h.biClrUsed, c.colors);
        EXPECT_EQ(h.biClrImportant, 0u);

        if (c.colors) {
            EXPECT_TRUE(TableIs(b, DefaultColors(), c.colors));
        }
        // A new bitmap starts with index 0, or zero channels, at each pixel, and the padding is
        // cleared as well.
        std::vector<uint8_t> zero(size_t(height * c.stride), 0);
        EXPECT_EQ(std::memcmp(i->bits, zero.data(), zero.size()), 0);
        EXPECT_TRUE(TestMessageBoxes().empty());
    }
    EXPECT_EQ(TestLiveGlobalBlocks(), 0u);
}

TEST_F(BitmapStorageTest, PixelAddressingFollowsTheRowOrder) {
    for (int32_t height : {3, -3}) {
        mBitmap b(5, height, 8);
        // With 5 x 3 pixels the stride is 8. Bottom-up this is bits + 16 - 16 + 4, in memory row
        // 0; top-down it is bits + 16 + 4, in memory row 2. The same expression reaches the same
        // pixel of the picture.
        b.info->topRow[2 * b.info->rowStep + 4] = 9; // pixel (4, 2): the bottom row
        int64_t memoryRow = height < 0 ? 2 : 0;
        EXPECT_EQ(b.info->bits[memoryRow * b.info->stride + 4], 9) << height;
    }
}

TEST_F(BitmapStorageTest, CreateSectionGeometry) {
    mBitmap b;
    // A section ignores the sign of the height and is bottom-up in both cases, unlike Create. A
    // bit count of 0 gives 8.
    ASSERT_EQ(b.CreateSection(640, -480, 0), 1);
    const BitmapInfo* i = b.info;
    EXPECT_EQ(i->width, 640);
    EXPECT_EQ(i->height, 480);
    EXPECT_EQ(i->bitCount, 8);
    EXPECT_EQ(i->planes, 1u);
    EXPECT_EQ(i->stride, 640);
    EXPECT_EQ(i->rowStep, -640);
    EXPECT_EQ(i->topDown, 0u);
    EXPECT_EQ(i->topRow, i->bits + 479 * 640);
    ASSERT_NE(i->memoryDC, nullptr);
    ASSERT_NE(b.dibSection, nullptr);
    // The section stays selected in the memory DC, which is what lets GDI draw into it and read
    // its colour table.
    EXPECT_EQ(GetCurrentObject(i->memoryDC, OBJ_BITMAP), HGDIOBJ(b.dibSection));
    // The block holds just the 256 colours. The pixels belong to the DIB section and there is no
    // header, so code that works on both kinds cannot expect one.
    EXPECT_EQ(GlobalSize(b.pixelBlock), SIZE_T(1024));
    EXPECT_EQ(i->header, nullptr);

    // The section's pixels are the bitmap's, bottom-up; both tables hold the default colours.
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectA(b.dibSection, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBits, i->bits);
    EXPECT_EQ(ds.dsBmih.biHeight, 480);
    std::vector<RGBQUAD> section(256);
    EXPECT_EQ(GetDIBColorTable(i->memoryDC, 0, 256, section.data()), 256u);
    EXPECT_TRUE(TableIs(b, DefaultColors(), 256));
    EXPECT_TRUE(TableIs(b, section, 256));

    EXPECT_EQ(b.Release(), 0);
    ExpectPlaceholder(b);
    EXPECT_EQ(TestLiveGlobalBlocks(), 0u);
}

// Walks one bitmap through several depths. Creating it again keeps as many colours as the old and
// new tables share and fills the rest with the default ones.
TEST_F(BitmapStorageTest, ColoursSurviveRecreation) {
    std::vector<RGBQUAD> own = OwnColors();
    // What the table should be after passing through 4 bits: that depth could hold 16 entries, so
    // the others are lost for good.
    std::vector<RGBQUAD> mixed = DefaultColors(); // 16 own entries, then the default
    std::memcpy(mixed.data(), own.data(), 16 * 4);
    mBitmap b(4, 4, 8);
    b.SetColors(own.data(), 0, 256);
    uint32_t version = b.info->paletteVersion;

    ASSERT_EQ(b.Create(8, -2, 8), 1);
    EXPECT_TRUE(TableIs(b, own, 256));
    EXPECT_GT(b.info->paletteVersion, version); // a new table: translations towards it rebuild
    ASSERT_EQ(b.CreateSection(16, 16, 8), 1);
    EXPECT_TRUE(TableIs(b, own, 256));
    std::vector<RGBQUAD> section(256);
    // GDI's copy of the table has to receive the kept colours too, not the default ones.
    GetDIBColorTable(b.info->memoryDC, 0, 256, section.data());
    EXPECT_TRUE(TableIs(b, section, 256));
    ASSERT_EQ(b.Create(8, 8, 4), 1); // the entries both depths share
    EXPECT_TRUE(TableIs(b, own, 16));
    ASSERT_EQ(b.Create(8, 8, 8), 1); // and back: the rest default
    EXPECT_TRUE(TableIs(b, mixed, 256));
    // 24-bit pixels have no table, so nothing can be carried over and the next 8-bit bitmap starts
    // from the default colours.
    ASSERT_EQ(b.Create(8, 8, 24), 1);
    EXPECT_EQ(b.info->colors, nullptr);
    ASSERT_EQ(b.Create(8, 8, 8), 1);
    EXPECT_TRUE(TableIs(b, DefaultColors(), 256));
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(BitmapStorageTest, RefusedSizes) {
    // Several of these pass a simple check for positive values and fail in the arithmetic. 65536 x
    // 65536 is 2 to the power of 32, which wraps to 0 in 32 bits. 46341 squared is 2147488281,
    // just above INT32_MAX. INT32_MIN has no positive counterpart, so its sign cannot be turned. A
    // width of INT32_MAX overflows when the row is rounded up to four bytes.
    struct Case {
        int32_t width, height, bitCount;
        bool section;
    } cases[] = {
        {0, 5, 8, false},          {5, 0, 8, false},         {-1, 5, 8, false},
        {5, INT32_MIN, 8, false},  {5, 5, 0, false},         {5, 5, 7, false},
        {5, 5, 2, false},          {5, 5, -8, false},        {INT32_MAX, 1, 8, false},
        {INT32_MAX, 1, 32, false}, {65536, 65536, 8, false}, {46341, -46341, 8, false},
        {1, INT32_MAX, 1, false},  {0, 5, 0, true},          {5, 0, 0, true},
        {5, INT32_MIN, 0, true},   {5, 5, 9, true},          {INT32_MAX, 1, 0, true},
        {65536, -65536, 8, true},  {40000, 40000, 0, true}, // fits 32 bits, but the section's store
                                                            // cannot be made
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << "x" << c.bitCount << " " << c.section);
        // Starts from a working bitmap to show what a refusal costs: the old pixels are gone,
        // while the transparent index and its flag remain.
        mBitmap b(4, 4, 8);
        b.SetTransparent(3);
        int32_t result = c.section ? b.CreateSection(c.width, c.height, c.bitCount)
                                   : b.Create(c.width, c.height, c.bitCount);
        EXPECT_EQ(result, 0);
        ExpectReport("Out of memory");
        ExpectPlaceholder(b);
        EXPECT_EQ(b.info->transparentIndex, 3u);
        EXPECT_EQ(b.info->flags, mBitmap::kFlagTransparent);
        EXPECT_EQ(TestLiveGlobalBlocks(), 0u);
        // Usable afterwards.
        EXPECT_EQ(b.Create(2, 2, 8), 1);
    }
}

// Every allocation of a creation fails in turn: each failure is reported and leaves the
// placeholder owning nothing; after the last, creation succeeds.
TEST_F(BitmapStorageTest, AllocationFailures) {
    for (bool section : {false, true}) {
        // Has no end condition: n rises until creation needs fewer than n allocations and
        // succeeds. The limit of 10 stops the loop if that never happens.
        for (int n = 1;; n++) {
            SCOPED_TRACE(testing::Message() << section << " " << n);
            ASSERT_LT(n, 10);
            mBitmap b;
            TestFailAllocation(n);
            int32_t result = section ? b.CreateSection(32, 8, 0) : b.Create(32, 8, 8);
            // Clears the request before the checks. In the last round it has not been used up and
            // would otherwise hit some later allocation.
            TestFailAllocation(0);
            if (result == 1) {
                // Success with n = 1 would mean that creation never reached the failing
                // allocation, and the test would have checked nothing.
                EXPECT_GT(n, 1);
                EXPECT_TRUE(TestMessageBoxes().empty());
                break;
            }
            ExpectReport("Out of memory");
            ExpectPlaceholder(b);
            EXPECT_EQ(TestLiveGlobalBlocks(), 0u);
        }
    }
    EXPECT_EQ(TestLiveGlobalBlocks(), 0u);
}

TEST_F(BitmapStorageTest, ReleaseFreesEverythingAndKeepsTheCopySettings) {
    mBitmap target(4, 4, 8);
    for (bool section : {false, true}) {
        SCOPED_TRACE(section);
        mBitmap b;
        ASSERT_EQ(section ? b.CreateSection(8, 8, 8) : b.Create(8, 8, 8), 1);
        std::vector<RGBQUAD> own = OwnColors();
        b.SetColors(own.data(), 0, 256);
        b.SetTransparent(7);
        b.EnableRemap(1);
        // Comes after SetColors, which would end the link to the target again. The own colours
        // differ from the target's default ones, so the translation is active.
        EXPECT_EQ(b.BuildRemap(&target), 1);
        EXPECT_EQ(TestLiveGlobalBlocks(), 3u); // the target, the pixels or colours, the table
        EXPECT_EQ(b.Release(), 0);
        ExpectPlaceholder(b);
        EXPECT_EQ(TestLiveGlobalBlocks(), 1u);
        EXPECT_EQ(b.info->transparentIndex, 7u);
        EXPECT_EQ(b.info->flags, mBitmap::kFlagTransparent | mBitmap::kFlagRemap);
        // remapActive stays 1 although the table has been freed, so it is no proof that a table
        // exists.
        EXPECT_EQ(b.info->remapActive, 1u);
        EXPECT_EQ(b.Release(), 0); // twice is harmless
    }
}

TEST_F(BitmapStorageTest, DestroyedWhileHeldWarnsOnce) {
    auto* b = new mBitmap(8, 8, 8);
    // Stands for two holders that have not let go. The destructor reports this once and still
    // frees the memory, so those holders would be left with dead pointers.
    b->useCount = 2;
    delete b;
    ExpectReport("Still in use");
    EXPECT_EQ(TestLiveGlobalBlocks(), 0u);

    b = new mBitmap;
    delete b;
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(BitmapStorageTest, SetColorsRanges) {
    std::vector<RGBQUAD> own = OwnColors();
    // A range that runs past the end is cut: first 250 and count 10 write 250 to 255 from own[0]
    // to own[5]. A start outside the table or null entries make the call do nothing. A count of 0
    // or less writes nothing either, but it still raises the version and drops the translation.
    struct Case {
        int32_t bitCount, first, count;
        bool nullEntries;
        int32_t written0, writtenEnd; // entries first .. end - 1 take own[0 ..]
        bool raised;
    } cases[] = {
        {8, 250, 10, false, 250, 256, true}, {8, 256, 1, false, 0, 0, false},
        {8, 0, 0, false, 0, 0, true},        {8, 3, -5, false, 0, 0, true},
        {8, -1, 4, false, 0, 0, false},      {8, 0, 4, true, 0, 0, false},
        {8, 0, 300, false, 0, 256, true},    {4, 15, 5, false, 15, 16, true},
        {4, 16, 1, false, 0, 0, false},      {1, 0, 2, false, 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitCount << " " << c.first << " " << c.count);
        mBitmap b(4, 4, c.bitCount);
        mBitmap target(4, 4, 8);
        // Sets up a link that SetColors can break. Its result is not checked, since equal colours
        // give 0 even though the link exists.
        b.BuildRemap(&target);
        ASSERT_EQ(b.remapTarget, &target);
        std::vector<RGBQUAD> expected(b.info->colors, b.info->colors + (1 << c.bitCount));
        for (int32_t i = c.written0; i < c.writtenEnd; i++) expected[i] = own[i - c.written0];
        uint32_t version = b.info->paletteVersion;
        b.SetColors(c.nullEntries ? nullptr : own.data(), c.first, c.count);
        EXPECT_TRUE(TableIs(b, expected, uint32_t(expected.size())));
        EXPECT_EQ(b.info->paletteVersion, version + (c.raised ? 1 : 0));
        // A translation made from the old colours would be wrong, so an accepted call clears the
        // target and the next use has to build the table again.
        EXPECT_EQ(b.remapTarget, c.raised ? nullptr : &target);
    }

    mBitmap empty; // no colour table
    empty.SetColors(own.data(), 0, 256);
    ExpectPlaceholder(empty);
}

TEST_F(BitmapStorageTest, SetColorsReachesTheDibSection) {
    mBitmap b;
    ASSERT_EQ(b.CreateSection(8, 8, 0), 1);
    std::vector<RGBQUAD> own = OwnColors();
    // The source pointer is moved by 20 as well, because the entries are read from their start and
    // not from index 20. Entries 20 to 22 change and 23 keeps its default colour.
    b.SetColors(own.data() + 20, 20, 3);
    std::vector<RGBQUAD> section(256);
    ASSERT_EQ(GetDIBColorTable(b.info->memoryDC, 0, 256, section.data()), 256u);
    EXPECT_TRUE(TableIs(b, section, 256));
    EXPECT_TRUE(SameColor(section[21], own[21]));
    EXPECT_TRUE(SameColor(section[23], DefaultColors()[23]));
}

TEST_F(BitmapStorageTest, CopySettings) {
    mBitmap b;
    // Sets the index and turns transparency on in one call. The index is stored whole, without
    // being cut to the 8 bits of a pixel.
    b.SetTransparent(0x1FF);
    EXPECT_EQ(b.info->transparentIndex, 0x1FFu);
    EXPECT_EQ(b.info->flags, mBitmap::kFlagTransparent);
    b.EnableRemap(5);
    EXPECT_EQ(b.info->flags, mBitmap::kFlagTransparent | mBitmap::kFlagRemap);
    // Switching off clears the flag and leaves the index alone, so switching on again needs no new
    // index. Any value other than 0, negative ones too, means on.
    b.EnableTransparency(0);
    EXPECT_EQ(b.info->flags, mBitmap::kFlagRemap);
    b.EnableTransparency(-1);
    b.EnableRemap(0);
    EXPECT_EQ(b.info->flags, mBitmap::kFlagTransparent);
    EXPECT_EQ(b.info->transparentIndex, 0x1FFu);
}

TEST_F(BitmapStorageTest, SetTopDownFlipsTheMemoryNotThePicture) {
    // An odd height has a middle row that stays in place, an even one has none, and a height of 1
    // changes the flags but moves no row.
    for (int32_t height : {5, -5, 4, 1}) {
        SCOPED_TRACE(height);
        mBitmap b(6, height, 8);
        BitmapInfo* i = b.info;
        int32_t rows = i->height;
        // Gives each byte its own value from its place in the picture, padding included: the
        // largest is 4 * 16 + 7 = 71, so nothing wraps and each misplaced byte is noticed.
        for (int32_t y = 0; y < rows; y++) {
            for (int32_t x = 0; x < i->stride; x++)
                i->topRow[y * i->rowStep + x] = uint8_t(y * 16 + x);
        }
        std::vector<uint8_t> memory(i->bits, i->bits + rows * i->stride);
        uint32_t first = i->topDown;

        b.SetTopDown(int32_t(first)); // already so: nothing
        EXPECT_EQ(std::memcmp(i->bits, memory.data(), memory.size()), 0);

        b.SetTopDown(int32_t(1 - first));
        EXPECT_EQ(i->topDown, 1 - first);
        EXPECT_EQ(i->rowStep, i->topDown ? i->stride : -i->stride);
        // The pointer and the step have to change together with the rows. If one of the three
        // lagged behind, the picture would appear upside down or be read outside the pixels.
        EXPECT_EQ(i->topRow, i->topDown ? i->bits : i->bits + (rows - 1) * i->stride);
        for (int32_t y = 0; y < rows; y++) {
            // Memory row m now holds what memory row rows - 1 - m held; the picture stays.
            EXPECT_EQ(std::memcmp(i->bits + y * i->stride,
                                  memory.data() + (rows - 1 - y) * i->stride, size_t(i->stride)),
                      0);
            for (int32_t x = 0; x < i->stride; x++) {
                EXPECT_EQ(i->topRow[y * i->rowStep + x], uint8_t(y * 16 + x));
            }
        }
        // Flipping twice restores the memory byte for byte, so no row is lost or overwritten
        // during the exchange.
        b.SetTopDown(int32_t(first));
        EXPECT_EQ(std::memcmp(i->bits, memory.data(), memory.size()), 0);
        EXPECT_EQ(i->topDown, first);
    }
}

} // namespace
