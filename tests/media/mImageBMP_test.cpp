/*
 * Checks the BMP reader against pictures built in code, so the right answer for a pixel is known
 * without reading the file back. The drawing tests turn a Bmp into file bytes, put an mImageBMP
 * over them in memory or in a file, draw into an 8-bit target filled with a marker index, and
 * compare the target with what ExpectedIndex works out from the Bmp's own pixel values. The marker
 * shows writes outside the picture's place. Refused and damaged files are judged by the return
 * value together with the exact reports that TakeReports hands back. The memory readers share the
 * fixture's one byte buffer, and a target is detached from its reader before it is destroyed.
 */
#include "media/mImageBMP.h"
#include "tests/support/PlatformTest.h"
#include "writers/PictureFixtures.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <memory>
#include <string>

namespace {

using picfix::Bmp;
using picfix::MakeBmp;
using Reports = std::vector<std::string>;

// The first letter goes in the lowest byte and the top byte stays 0, which makes the value
// 0x504D42.
constexpr uint32_t kTagBmp = 'B' | 'M' << 8 | 'P' << 16;
// Index 238, the mark of a pixel nobody has drawn. An 8-bit picture holding 238 itself could not
// be told from a pixel left alone.
constexpr uint8_t kUntouched = 0xEE;

// The top 4 bits of the channel that `mask` selects in `v`, a channel of fewer bits spread to 4.
uint32_t TopFour(uint32_t v, uint32_t mask) {
    // Without this, a mask of 0 would give a shift of 32, which is undefined for a 32-bit value. A
    // channel with no mask counts as 0.
    if (mask == 0) return 0;
    // The mask's bits must be contiguous. 0x7E0 has 5 zeros below and 21 above, so the shift is 5
    // and the channel is 6 bits wide.
    int shift = std::countr_zero(mask), bits = 32 - std::countl_zero(mask) - shift;
    uint32_t c = (v & mask) >> shift;
    // Wide channels lose their low bits: 6 bits of 63 give 63 >> 2 = 15. Narrow ones are scaled so
    // that their highest value still reaches 15: for 3 bits, 7 gives 15 and 5 gives 75 / 7 = 10.
    return bits >= 4 ? c >> (bits - 4) : c * 15 / ((1u << bits) - 1);
}

// The 8-bit index the reader gives a pixel value of `b` in `target`: deep values are taken to
// 4 bits a channel through their masks, each step standing for 17 times itself.
uint8_t ExpectedIndex(mBitmap& target, const Bmp& b, uint32_t v) {
    // Up to 8 bits a pixel value is already the palette index, and the target's colours play no
    // part.
    if (b.bits <= 8) return uint8_t(v);
    // The masks stand in the order red, green, blue. These suit 24 and 32 bits; bit fields bring
    // their own, and plain 16-bit pixels are taken as 5-5-5.
    std::array<uint32_t, 3> m = {0xFF0000, 0xFF00, 0xFF};
    if (b.compression == bmp::kBitFields)
        m = {b.masks[0], b.masks[1], b.masks[2]};
    else if (b.bits == 16)
        m = {0x7C00, 0x3E0, 0x1F};
    // RGBQUAD starts with blue, so the masks are used from last to first. Multiplying by 17
    // spreads 0 to 15 over the full range: 15 gives 255 and 8 gives 136, where multiplying by 16
    // would leave white at 240.
    RGBQUAD c{uint8_t(TopFour(v, m[2]) * 17), uint8_t(TopFour(v, m[1]) * 17),
              uint8_t(TopFour(v, m[0]) * 17), 0};
    // The answer depends on the palette the target holds at this moment, so this must be asked of
    // the same target that was drawn into.
    return uint8_t(target.NearestColor(&c));
}

// Holds the bytes behind the memory readers and the helpers that make, read and check 8-bit
// targets.
class BmpTest : public PlatformTest {
protected:
    // OpenMemory gets a pointer into this vector, so the bytes live in the fixture, past the end
    // of OverMemory. The next OverMemory replaces them, and a reader made earlier must not read
    // after that.
    std::vector<uint8_t> data;

    // The reader comes back with its stream set but its headers unread. Callers either call Open
    // or let Draw or CreateBitmap do it.
    std::unique_ptr<mImageBMP> OverMemory(std::vector<uint8_t> bytes) {
        data = std::move(bytes);
        auto image = std::make_unique<mImageBMP>();
        image->OpenMemory(data.data(), int32_t(data.size()));
        return image;
    }
    // A target of w x h filled with kUntouched.
    static std::unique_ptr<mBitmap> Target(int w, int h) {
        auto t = std::make_unique<mBitmap>(w, h, 8);
        // Rows are reached from the top one in steps of rowStep, as in At. Only the w pixels of a
        // row are filled, not any padding behind them.
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) t->info->topRow[y * t->info->rowStep + x] = kUntouched;
        return t;
    }
    // Does no range check: x and y must lie inside the bitmap.
    static uint8_t At(const mBitmap& t, int x, int y) {
        return t.info->topRow[y * t.info->rowStep + x];
    }
    // Every target pixel: the picture's where it is placed at (x, y) inside `clip`, else
    // untouched.
    static void ExpectPlaced(mBitmap& target, const Bmp& b, int x, int y, RECT clip,
                             const std::string& what) {
        // Walks the target and not the picture, so stray writes are found as well as missing
        // pixels. The ASSERT below leaves only this helper on a mismatch; the calling test goes
        // on.
        for (int ty = 0; ty < target.info->height; ty++) {
            for (int tx = 0; tx < target.info->width; tx++) {
                // Turns target coordinates into picture ones. With the picture at x = -3, target
                // column 0 shows picture column 3.
                int px = tx - x, py = ty - y;
                // The clip's right and bottom edges are exclusive, and an empty clip makes every
                // pixel expected untouched.
                bool inside = px >= 0 && py >= 0 && px < b.width && py < b.height &&
                              tx >= clip.left && tx < clip.right && ty >= clip.top &&
                              ty < clip.bottom;
                // The values are stored top row first whichever way up the file is, so no row is
                // flipped here.
                uint8_t want = inside
                                   ? ExpectedIndex(target, b, b.values[size_t(py) * b.width + px])
                                   : kUntouched;
                ASSERT_EQ(At(target, tx, ty), want) << what << " at " << tx << "," << ty;
            }
        }
    }
};

TEST_F(BmpTest, OpenReadsTheHeadersAndTheRowLength) {
    struct Case {
        int width, height, bits;
        int32_t stride;
    };
    // Rows are rounded up to 4 bytes: 33 pixels of 1 bit need 5 bytes and take 8, while 32 pixels
    // fit 4 exactly. Five 24-bit pixels are 15 bytes and take 16.
    const Case cases[] = {{10, 3, 8, 12}, {5, 2, 24, 16}, {33, 2, 1, 8}, {7, 3, 4, 4},
                          {3, 1, 16, 8},  {1, 1, 1, 4},   {32, 1, 1, 4}};
    for (const Case& c : cases) {
        auto image = OverMemory(MakeBmp(c.width, c.height, c.bits).Bytes());
        ASSERT_EQ(image->Open(), 1) << c.width << "x" << c.bits;
        EXPECT_EQ(image->stride, c.stride) << c.width << "x" << c.bits;
        const FrameInfo* f = image->frameInfo;
        EXPECT_EQ(image->imageInfo->tag, kTagBmp);
        EXPECT_EQ(image->imageInfo->frames, 1);
        EXPECT_EQ(f->width, c.width);
        EXPECT_EQ(f->height, c.height);
        EXPECT_EQ(f->bitCount, c.bits);
        EXPECT_EQ(f->planes, 1);
        EXPECT_EQ(f->frameSize, c.stride * c.height);
        // After Open the dirty area already reaches the picture's far corner, before anything has
        // been drawn.
        EXPECT_EQ(f->dirtyRight, c.width);
        EXPECT_EQ(f->dirtyBottom, c.height);
        // 54 is the 14-byte file header plus the 40-byte one. The table takes 4 bytes for each of
        // 2^bits colours: 1024 at 8 bits, so the rows start at 1078, and 8 at 1 bit, so they start
        // at 62.
        EXPECT_EQ(image->dataOffset, 54 + (c.bits <= 8 ? 4 << c.bits : 0));
        EXPECT_EQ(f->palette == nullptr, c.bits > 8);
        image->Close();
    }
    EXPECT_EQ(TakeReports(), Reports{});
}

TEST_F(BmpTest, ColourTableCounts) {
    // clrUsed 0: all 256; 16: the first 16, the rest black; 100000: no more than 256.
    for (uint32_t used : {0u, 16u, 100000u}) {
        Bmp b = MakeBmp(4, 2, 8);
        b.clrUsed = used;
        // The count in the header and the entries stored are set apart from each other. In the
        // 100000 case the file still holds just 256, so a reader that believed the count would run
        // on into the rows.
        b.colors.resize(used == 16 ? 16 : 256);
        auto image = OverMemory(b.Bytes());
        ASSERT_EQ(image->Open(), 1);
        const RGBQUAD* p = image->frameInfo->palette;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(image->frameInfo->paletteChanged, 1);
        for (int i = 0; i < 256; i++) {
            // Only the count of 16 leaves entries unread; those must come out black and not hold
            // leftover memory.
            bool read = used != 16 || i < 16;
            picfix::Rgb want = read ? b.colors[size_t(i)] : picfix::Rgb{0, 0, 0};
            ASSERT_EQ(p[i].rgbRed, want.red) << used << " entry " << i;
            ASSERT_EQ(p[i].rgbGreen, want.green) << used << " entry " << i;
            ASSERT_EQ(p[i].rgbBlue, want.blue) << used << " entry " << i;
            ASSERT_EQ(p[i].rgbReserved, 0);
        }
        image->Close();
    }
    // A count of 0 with only 20 entries stored before the rows: the rows are not read as
    // colours.
    Bmp shortTable = MakeBmp(4, 2, 8);
    shortTable.colors.resize(20);
    auto image = OverMemory(shortTable.Bytes());
    ASSERT_EQ(image->Open(), 1);
    // Entry 19 is the last one stored. Entry 20 would come from the first row's bytes if the
    // reader went by the count and not by where the rows start.
    EXPECT_EQ(image->frameInfo->palette[19].rgbRed, shortTable.colors[19].red);
    EXPECT_EQ(image->frameInfo->palette[20].rgbRed, 0);
    EXPECT_EQ(image->frameInfo->palette[255].rgbGreen, 0);
    image->Close();
    EXPECT_EQ(TakeReports(), Reports{});
}

// The kinds of file the reader draws, each made at a given width and 6 rows high: every
// depth, the headers that extend the 40-byte one, bit fields with their masks in either
// place, and the run-length compressions.
struct Kind {
    // Goes into the failure messages, to tell which kind broke.
    std::string name;
    // Builds the picture on demand, so one kind can be tried at several widths.
    std::function<Bmp(int width)> make;
    bool runs = false; // run-length: stored bottom row first only
};

std::vector<Kind> Kinds() {
    using picfix::MakeMaskedBmp;
    std::vector<Kind> kinds;
    // The lambda copies the depth, because it is called long after this loop variable is gone.
    for (int bits : {1, 4, 8, 16, 24, 32})
        kinds.push_back(
            {std::to_string(bits) + " bits", [bits](int w) { return MakeBmp(w, 6, bits, w); }});
    kinds.push_back({"8 bits, 124-byte header", [](int w) {
                         Bmp b = MakeBmp(w, 6, 8, w);
                         b.infoSize = bmp::kV5HeaderSize;
                         return b;
                     }});
    kinds.push_back({"24 bits, 108-byte header", [](int w) {
                         Bmp b = MakeBmp(w, 6, 24, w);
                         b.infoSize = bmp::kV4HeaderSize;
                         return b;
                     }});
    kinds.push_back({"5-6-5 after the 40-byte header", [](int w) {
                         // The 40-byte header has no room for masks, so they follow it. Green is 6
                         // bits wide here, which separates this from the default 5-5-5 reading.
                         return MakeMaskedBmp(w, 6, 16, {0xF800, 0x7E0, 0x1F, 0});
                     }});
    kinds.push_back({"1-5-5-5 in a 56-byte header", [](int w) {
                         // The fourth mask is alpha. ExpectedIndex uses only the first three, so
                         // alpha bits must not change the colour drawn.
                         return MakeMaskedBmp(w, 6, 16, {0x7C00, 0x3E0, 0x1F, 0x8000},
                                              bmp::kAlphaMaskHeaderSize);
                     }});
    kinds.push_back(
        {"4-4-4-4 in a 124-byte header", [](int w) {
             return MakeMaskedBmp(w, 6, 16, {0xF00, 0xF0, 0xF, 0xF000}, bmp::kV5HeaderSize, 3);
         }});
    kinds.push_back({"3-3-2 in a 52-byte header", [](int w) {
                         // These channels have fewer than 4 bits, which takes TopFour through its
                         // scaling branch: 2-bit blue becomes 0, 5, 10 or 15.
                         return MakeMaskedBmp(w, 6, 16, {0xE0, 0x1C, 0x3, 0}, bmp::kMaskHeaderSize);
                     }});
    kinds.push_back({"8-8-8-8 in a 108-byte header", [](int w) {
                         return MakeMaskedBmp(w, 6, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                                              bmp::kV4HeaderSize);
                     }});
    kinds.push_back({"blue-green-red 10-10-10 at 32 bits", [](int w) {
                         // Red sits in the lowest bits and blue in the highest, the reverse of the
                         // usual order, so a reader that ignored the masks would swap them. Ten
                         // bits are cut to 4 by a shift of 6.
                         return MakeMaskedBmp(w, 6, 32, {0x3FF, 0xFFC00, 0x3FF00000, 0}, 40, 2);
                     }});
    kinds.push_back(
        {"8-bit run-length", [](int w) { return picfix::MakeRunLengthBmp(w, 6, 8, w); }, true});
    kinds.push_back(
        {"4-bit run-length", [](int w) { return picfix::MakeRunLengthBmp(w, 6, 4, w); }, true});
    return kinds;
}

// Every kind, at widths that need row padding, stored either way up, placed at offsets that
// start inside a byte, clipped or not: exactly the picture, converted where deep, and nothing
// outside it.
TEST_F(BmpTest, DrawPlacesEveryKindExactly) {
    TempDir dir;
    for (const Kind& kind : Kinds()) {
        for (int width : {1, 5, 13, 33}) {
            for (bool topDown : {false, true}) {
                // The reader refuses run-length pictures stored top row first; RefusedHeaders
                // covers that.
                if (topDown && kind.runs) continue;
                Bmp b = kind.make(width);
                b.topDown = topDown;
                std::string what = kind.name + ", " + std::to_string(width) +
                                   (topDown ? " wide, top down" : " wide");
                // Starting at -3 begins inside a byte at 1 and 4 bits. At (5, 2) the clip leaves
                // picture columns 1 to 3 and rows 1 to 4. At -7 with the clip from 2 the first
                // column shown is 9, so widths 1 and 5 show nothing and Draw must still answer 0.
                // At (39, 8) just the picture's top left pixel fits.
                const struct {
                    int x, y;
                    RECT clip;
                } placings[] = {{0, 0, {0, 0, 40, 9}},  {-3, -2, {0, 0, 40, 9}},
                                {-1, 1, {0, 0, 40, 9}}, {5, 2, {6, 3, 9, 7}},
                                {-7, 0, {2, 0, 40, 9}}, {39, 8, {0, 0, 40, 9}}};
                for (const auto& p : placings) {
                    auto image = OverMemory(b.Bytes());
                    auto target = Target(40, 9);
                    image->SetTarget(target.get());
                    // There was no Open before this: Draw reads the headers itself when they have
                    // not been read.
                    ASSERT_EQ(image->Draw(p.x, p.y, &p.clip), 0) << what;
                    ExpectPlaced(*target, b, p.x, p.y, p.clip,
                                 what + " at " + std::to_string(p.x) + "," + std::to_string(p.y));
                    // The target was made after the image and so is destroyed first. Detaching
                    // keeps the image from holding a pointer to a bitmap that is gone.
                    image->SetTarget(nullptr);
                    image->Close();
                }
                // The same through a file stream with a small buffer, without a clip.
                mImageBMP file;
                // Set before OpenFile, and well below the longer rows: 33 pixels at 24 bits take
                // 100 bytes, so a row cannot be expected to arrive in one piece.
                file.SetBufferSizes(16, 16);
                ASSERT_EQ(file.OpenFile(dir.Write("p.bmp", b.Bytes()).c_str(), 0), 1);
                auto target = Target(40, 9);
                file.SetTarget(target.get());
                ASSERT_EQ(file.Draw(2, 1, nullptr), 0) << what;
                ExpectPlaced(*target, b, 2, 1, RECT{0, 0, 40, 9}, what + " (file)");
                file.SetTarget(nullptr);
                file.Close();
            }
        }
    }
    EXPECT_EQ(TakeReports(), Reports{});
}

TEST_F(BmpTest, WholeTargetAndCorners) {
    Bmp b = MakeBmp(100, 50, 8);
    auto image = OverMemory(b.Bytes());
    auto target = Target(100, 50);
    image->SetTarget(target.get());
    ASSERT_EQ(image->Draw(0, 0, nullptr), 0);
    // The file's first stored row is the target's bottom row.
    EXPECT_EQ(At(*target, 0, 49), data[image->dataOffset]);
    ExpectPlaced(*target, b, 0, 0, RECT{0, 0, 100, 50}, "whole");
    image->SetTarget(nullptr);

    Bmp small = MakeBmp(4, 4, 8, 3);
    // At (10, 20) the whole picture lands inside. At (-2, -2) only its lower right 2 by 2 pixels
    // remain, in the target's top left corner.
    for (auto [x, y] : {std::pair{10, 20}, std::pair{-2, -2}}) {
        // This replaces the bytes behind the first image, which from here on is only closed and
        // never read.
        auto four = OverMemory(small.Bytes());
        auto t = Target(30, 30);
        four->SetTarget(t.get());
        ASSERT_EQ(four->Draw(x, y, nullptr), 0);
        ExpectPlaced(*t, small, x, y, RECT{0, 0, 30, 30}, "4x4");
        four->SetTarget(nullptr);
        four->Close();
    }
    image->Close();
}

TEST_F(BmpTest, OutsideTheTargetReadsNothing) {
    auto image = OverMemory(MakeBmp(4, 4, 8).Bytes());
    auto target = Target(10, 10);
    image->SetTarget(target.get());
    // Opened beforehand so that the position noted next lies after the headers. Otherwise Draw
    // would read them and move the stream itself.
    ASSERT_EQ(image->Open(), 1);
    int32_t position = image->info->position;
    RECT clip{0, 0, 3, 3};
    // The picture lies just right of the target, just below it, ending exactly at its left edge,
    // and inside the target but starting at the clip's exclusive corner. Each misses by no more
    // than the edge, where an off-by-one test would let a pixel through.
    for (auto [x, y] : {std::pair{10, 0}, std::pair{0, 10}, std::pair{-4, 0}, std::pair{3, 3}})
        EXPECT_EQ(image->Draw(x, y, &clip), 0);
    EXPECT_EQ(image->info->position, position);
    // The empty clip makes the helper expect the marker everywhere, so the picture passed in does
    // not matter.
    ExpectPlaced(*target, MakeBmp(4, 4, 8), 0, 0, RECT{0, 0, 0, 0}, "nothing");
    image->SetTarget(nullptr);
    image->Close();
}

// What the reader still refuses, each report saying which kind of file it was.
TEST_F(BmpTest, RefusedHeaders) {
    struct Patch {
        // Counted from the start of the file, not of the header.
        size_t at;
        std::vector<uint8_t> bytes;
    };
    struct Case {
        const char* name;
        std::vector<Patch> patches;
        std::string kind; // the report's detail
    };
    // The info header starts here: width is at h + 4, height at h + 8, bits per pixel at h + 14
    // and compression at h + 16.
    const size_t h = bmp::kFileHeaderSize;
    // Each case changes a valid 4 by 4, 8-bit file. The limits are about sizes computed from the
    // fields: a width of 2^30 gives 4 rows of 2^30 bytes, 4 GB together, and a height of -2^31 has
    // no positive counterpart in 32 bits.
    const Case cases[] = {
        {"not BM", {{0, {'B', 'A'}}}, "not a Windows bitmap (no \"BM\")"},
        {"core header", {{h, {12, 0, 0, 0}}}, "OS/2 bitmap (12-byte header)"},
        {"OS/2 2.x header", {{h, {64, 0, 0, 0}}}, "OS/2 bitmap (64-byte header)"},
        {"short OS/2 2.x header", {{h, {16, 0, 0, 0}}}, "OS/2 bitmap (16-byte header)"},
        {"other header size", {{h, {20, 0, 0, 0}}}, "unknown header of 20 bytes"},
        {"huge header size", {{h, {0xFF, 0xFF, 0xFF, 0xFF}}}, "unknown header of 4294967295 bytes"},
        {"embedded JPEG",
         {{h + 16, {4, 0, 0, 0}}, {h + 14, {0, 0}}},
         "JPEG picture inside a bitmap"},
        {"embedded PNG", {{h + 16, {5, 0, 0, 0}}, {h + 14, {0, 0}}}, "PNG picture inside a bitmap"},
        {"4-bit run-length at 8 bits",
         {{h + 16, {2, 0, 0, 0}}},
         "4-bit run-length at 8 bits per pixel"},
        {"8-bit run-length at 4 bits",
         {{h + 16, {1, 0, 0, 0}}, {h + 14, {4, 0}}},
         "8-bit run-length at 4 bits per pixel"},
        {"bit fields at 8 bits", {{h + 16, {3, 0, 0, 0}}}, "bit fields at 8 bits per pixel"},
        {"bit fields at 24 bits",
         {{h + 16, {3, 0, 0, 0}}, {h + 14, {24, 0}}},
         "bit fields at 24 bits per pixel"},
        {"other compression", {{h + 16, {6, 0, 0, 0}}, {h + 14, {32, 0}}}, "unknown compression 6"},
        {"run-length top row first",
         {{h + 16, {1, 0, 0, 0}}, {h + 8, {0xFC, 0xFF, 0xFF, 0xFF}}},
         "run-length picture stored top row first"},
        {"2 bits", {{h + 14, {2, 0}}}, "2 bits per pixel"},
        {"no bits", {{h + 14, {0, 0}}}, "0 bits per pixel"},
        {"12 bits", {{h + 14, {12, 0}}}, "12 bits per pixel"},
        {"no width", {{h + 4, {0, 0, 0, 0}}}, "a picture of no pixels"},
        {"negative width", {{h + 4, {0xFF, 0xFF, 0xFF, 0xFF}}}, "a picture of no pixels"},
        {"no height", {{h + 8, {0, 0, 0, 0}}}, "a picture of no pixels"},
        {"lowest height", {{h + 8, {0, 0, 0, 0x80}}}, "too large to read"},
        {"rows past 2 GB", {{h + 4, {0, 0, 0, 0x40}}}, "too large to read"},
        {"width and height near 2^31",
         {{h + 4, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F}}},
         "too large to read"},
        {"offset at 2 GB", {{10, {0xFF, 0xFF, 0xFF, 0x7F}}}, "too large to read"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = MakeBmp(4, 4, 8).Bytes();
        // Bytes are overwritten in place, so the file keeps its length and only the patched fields
        // can be the cause of the refusal.
        for (const Patch& p : c.patches)
            std::copy(p.bytes.begin(), p.bytes.end(), bytes.begin() + long(p.at));
        auto image = OverMemory(bytes);
        EXPECT_EQ(image->Open(), 0) << c.name;
        EXPECT_EQ(image->imageInfo->tag, 0u) << c.name;
        // The comparison is with the whole list, so a second report for the same file would fail
        // too.
        EXPECT_EQ(TakeReports(), Reports{"mImageBMP|File type error:" + c.kind}) << c.name;
        auto target = Target(4, 4);
        image->SetTarget(target.get());
        // A refused file must not become drawable by asking again: Draw has to fail as well,
        // though a target is set.
        EXPECT_EQ(image->Draw(0, 0, nullptr), -1) << c.name;
        // What Draw reported is not compared, only dropped, so that it does not count in the next
        // case.
        TestClearMessageBoxes();
        image->SetTarget(nullptr);
        image->Close();
    }
}

TEST_F(BmpTest, DamagedDataIsReportedAndNothingElseIsDrawn) {
    Bmp b = MakeBmp(6, 5, 8);
    std::vector<uint8_t> whole = b.Bytes();
    // Three stored rows (of 8 bytes) missing: picture rows 4 and 3 are drawn, then the read
    // fails.
    std::vector<uint8_t> cut(whole.begin(), whole.end() - 3 * 8);
    auto image = OverMemory(cut);
    auto target = Target(6, 5);
    image->SetTarget(target.get());
    // The answer is failure although two rows were drawn; they stay in the target and are not
    // taken back.
    EXPECT_EQ(image->Draw(0, 0, nullptr), -1);
    EXPECT_EQ(TakeReports(), Reports{"mImageBMP|File read error"});
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(At(*target, x, y),
                      y >= 3 ? uint8_t(b.values[size_t(y) * 6 + x]) : kUntouched);
    image->SetTarget(nullptr);
    image->Close();

    // Rows that start past the end of the data.
    std::vector<uint8_t> far = whole;
    // The header itself is still acceptable, since the offset is below the 2 GB limit. The failure
    // comes from the seek, which is why the report carries the file class's name and not the
    // reader's.
    picfix::Put32(far, bmp::kOffBitsAt, 1000000);
    auto beyond = OverMemory(far);
    beyond->SetTarget(target.get());
    EXPECT_EQ(beyond->Draw(0, 0, nullptr), -1);
    EXPECT_EQ(TakeReports(), Reports{"mFile|File seek error"});
    beyond->SetTarget(nullptr);
    beyond->Close();
}

// Cut short at every length, through memory and a file stream: only the reader's and the
// stream's reports, and nothing written outside the picture's place.
TEST_F(BmpTest, CutShortAtEveryLength) {
    // These are beginnings of reports: a type error goes on with a colon and the kind of file,
    // which changes with the place of the cut.
    const std::vector<std::string> expected = {
        "mImageBMP|File type error", "mImageBMP|File read error", "mFile|File seek error"};
    TempDir dir;
    const std::vector<Bmp> pictures = {
        MakeBmp(7, 3, 1),
        MakeBmp(7, 3, 4),
        MakeBmp(7, 3, 24),
        picfix::MakeMaskedBmp(7, 3, 16, {0xF800, 0x7E0, 0x1F, 0}),
        picfix::MakeMaskedBmp(7, 3, 32, {0xFF0000, 0xFF00, 0xFF, 0}, bmp::kV5HeaderSize),
        picfix::MakeRunLengthBmp(7, 3, 8),
        picfix::MakeRunLengthBmp(7, 3, 4),
    };
    for (const Bmp& picture : pictures) {
        std::vector<uint8_t> whole = picture.Bytes();
        // Runs from no bytes at all up to and including the whole file, so the uncut picture is
        // held to the same rules.
        for (size_t n = 0; n <= whole.size(); n++) {
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(n));
            for (bool file : {false, true}) {
                auto image = file ? std::make_unique<mImageBMP>() : OverMemory(cut);
                if (file) {
                    image->SetBufferSizes(16, 16);
                    ASSERT_EQ(image->OpenFile(dir.Write("cut.bmp", cut).c_str(), 0), 1);
                }
                auto target = Target(12, 8);
                image->SetTarget(target.get());
                // The result is not checked, because it depends on where the cut falls. What
                // counts is what was reported and what was written.
                image->Draw(2, 3, nullptr);
                image->SetTarget(nullptr);
                image->Close();
                for (int y = 0; y < 8; y++) {
                    for (int x = 0; x < 12; x++) {
                        // A 7 by 3 picture at (2, 3) covers columns 2 to 8 and rows 3 to 5. Inside
                        // it a partly read picture may leave anything; outside, the marker must
                        // stand.
                        if (x < 2 || x >= 9 || y < 3 || y >= 6) {
                            ASSERT_EQ(At(*target, x, y), kUntouched) << n;
                        }
                    }
                }
                for (const std::string& r : TakeReports()) {
                    bool known = std::any_of(expected.begin(), expected.end(), [&](auto& e) {
                        return r.compare(0, e.size(), e) == 0;
                    });
                    ASSERT_TRUE(known) << n << ": " << r;
                }
            }
        }
    }
}

// Run-length codes written by hand into a 6 x 4 picture drawn whole into a 6 x 4 target:
// rows top first, one hex digit a pixel, '.' where the target is left as it was.
TEST_F(BmpTest, RunLengthCodes) {
    struct Case {
        const char* name;
        int bits;
        std::vector<uint8_t> codes;
        // The codes start with the bottom row, so the first codes of a case belong to its last
        // string.
        std::vector<std::string> rows;
        bool cut = false; // drawn as far as the codes go, and reported as a short file
        size_t cutBy = 0; // bytes taken off the file's end
    };
    // In the first case 3, 1 gives 111, then 0, 3 announces three literal pixels 2, 3, 4 and a
    // padding byte: 111234. In the case with moves, 0, 2, 2, 1 goes from column 2 of the bottom
    // row to column 4 of the row above, where 2, 3 gives 000033. In a complete picture skipped
    // pixels are index 0. In one cut short the row in progress is filled up with 0, a half-read
    // literal is dropped whole, and the rows above keep the marker.
    const Case cases[] = {
        {"runs, literals with their padding, ends of line and picture",
         8,
         {3, 1,  0, 3, 2, 3, 4, 0,  0, 0,         // bottom row
          0, 5,  5, 6, 7, 8, 9, 0,  1, 10, 0, 0,  // odd literal, padded
          6, 11, 0, 0,                            //
          0, 4,  1, 2, 3, 4, 2, 12, 0, 0,  0, 1}, // even literal, no padding
         {"1234cc", "bbbbbb", "56789a", "111234"}},
        {"an early end of picture leaves the rest index 0",
         8,
         {6, 5, 0, 0, 2, 7, 0, 1},
         {"000000", "000000", "770000", "555555"}},
        {"moves right and up skip pixels, which stay index 0",
         8,
         {2, 1, 0, 2, 2, 1, 2, 3, 0, 0, 0, 2, 1, 1, 1, 4, 0, 1},
         {"040000", "000000", "000033", "110000"}},
        {"runs and literals past the row's end are cut at it",
         8,
         {9, 1, 0, 0, 0, 8, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 4, 3, 4, 4, 0, 0, 6, 5, 0, 0, 0, 1},
         {"555555", "333344", "234567", "111111"}},
        {"a move past the right edge drops the rest of that row",
         8,
         {0, 2, 7, 0, 2, 1, 0, 0, 6, 2, 0, 0, 0, 1},
         {"000000", "000000", "222222", "000000"}},
        {"a move past the top ends the picture",
         8,
         {6, 1, 0, 2, 0, 200, 6, 2, 0, 0, 0, 1},
         {"000000", "000000", "000000", "111111"}},
        {"ends of line past the top row are ignored",
         8,
         {6, 1, 0, 0, 6, 2, 0, 0, 6, 3, 0, 0, 6, 4, 0, 0, 0, 0, 6, 9, 0, 1},
         {"444444", "333333", "222222", "111111"}},
        {"the top row drawn to its end needs no end mark",
         8,
         {6, 1, 0, 0, 6, 2, 0, 0, 6, 3, 0, 0, 6, 4},
         {"444444", "333333", "222222", "111111"}},
        {"cut short inside a row",
         8,
         {6, 1, 0, 0, 3, 2},
         {"......", "......", "222000", "111111"},
         true},
        {"cut short inside a literal",
         8,
         {0, 5, 1, 2, 3},
         {"......", "......", "......", "000000"},
         true},
        {"cut short inside a move",
         8,
         {1, 1, 0, 2, 1},
         {"......", "......", "......", "100000"},
         true},
        {"no codes at all", 8, {0, 1}, {"......", "......", "......", "000000"}, true, 2},
        {"4-bit runs alternate their two pixels; literals pad to whole words",
         4,
         {5, 0x12, 1,    0x30, 0,    0,                   //
          0, 3,    0x45, 0x60, 0,    3, 0x78, 0x90, 0, 0, // literals of two bytes
          0, 5,    0xAB, 0xCD, 0xE0, 0, 1,    0xF0, 0, 0, // of three bytes, padded
          6, 0x77, 0,    0,    0,    1},
         {"777777", "abcdef", "456789", "121213"}},
        {"4-bit runs past the row's end are cut at it",
         4,
         {9, 0x12, 0, 0, 0, 7, 0x34, 0x56, 0x78, 0x90, 0, 1},
         {"000000", "000000", "345678", "121212"}},
    };
    for (const Case& c : cases) {
        // Pixel values stay empty since the codes are given by hand. The table is full for the
        // depth: 256 colours or 16.
        Bmp b{6, 4, c.bits, {}, picfix::MakeColors(1 << c.bits)};
        b.compression = c.bits == 8 ? bmp::kRle8 : bmp::kRle4;
        b.codes = c.codes;
        std::vector<uint8_t> bytes = b.Bytes();
        // With cutBy at 0 this changes nothing. The case with no codes takes off its 2 code bytes,
        // leaving a file that ends where its codes should begin.
        bytes.resize(bytes.size() - c.cutBy);
        auto image = OverMemory(bytes);
        auto target = Target(6, 4);
        image->SetTarget(target.get());
        EXPECT_EQ(image->Draw(0, 0, nullptr), c.cut ? -1 : 0) << c.name;
        EXPECT_EQ(TakeReports(), c.cut ? Reports{"mImageBMP|File read error"} : Reports{})
            << c.name;
        for (int y = 0; y < 4; y++) {
            for (int x = 0; x < 6; x++) {
                char want = c.rows[size_t(y)][size_t(x)];
                // The marker 0xEE lies outside the 0 to 15 that a hex digit can give, so an
                // undrawn pixel cannot pass for a drawn one.
                uint8_t index = want == '.' ? kUntouched
                                            : uint8_t(std::stoi(std::string(1, want), nullptr, 16));
                EXPECT_EQ(At(*target, x, y), index) << c.name << " at " << x << "," << y;
            }
        }
        image->SetTarget(nullptr);
        image->Close();
    }
}

// The headers that extend the 40-byte one are read as it, with their masks where bit fields
// use them and the colour table after them.
TEST_F(BmpTest, LongerHeadersAndTheirMasks) {
    struct Case {
        const char* name;
        Bmp bmp;
        int32_t headerSize;
        uint32_t compression;
        // Zero for pictures with a palette; for deep ones the masks in force after Open, including
        // the defaults when the file gives none.
        std::array<uint32_t, 3> masks;
        // Written as the sum of its parts: the 14-byte file header, the info header, then 1024 or
        // 64 bytes of colours, or 12 for three masks that follow a 40-byte header. Longer headers
        // hold their masks inside, so nothing is added for them.
        int32_t dataOffset;
    };
    auto header = [](Bmp b, uint32_t size) {
        b.infoSize = size;
        return b;
    };
    Bmp plain16 = header(MakeBmp(5, 3, 16), bmp::kV4HeaderSize);
    plain16.masks = {0xF800, 0x7E0, 0x1F, 0}; // not bit fields: the masks are not used
    const Case cases[] = {
        {"8 bits, 124 bytes",
         header(MakeBmp(5, 3, 8), bmp::kV5HeaderSize),
         124,
         0,
         {0, 0, 0},
         14 + 124 + 1024},
        {"4 bits, 56 bytes",
         header(MakeBmp(5, 3, 4), bmp::kAlphaMaskHeaderSize),
         56,
         0,
         {0, 0, 0},
         14 + 56 + 64},
        {"5-6-5 after 40 bytes",
         picfix::MakeMaskedBmp(5, 3, 16, {0xF800, 0x7E0, 0x1F, 0}),
         40,
         3,
         {0xF800, 0x7E0, 0x1F},
         14 + 40 + 12},
        {"5-6-5 in 52 bytes",
         picfix::MakeMaskedBmp(5, 3, 16, {0xF800, 0x7E0, 0x1F, 0}, 52),
         52,
         3,
         {0xF800, 0x7E0, 0x1F},
         14 + 52},
        {"16 bits without bit fields, 108 bytes", plain16, 108, 0, {0x7C00, 0x3E0, 0x1F}, 14 + 108},
        {"32 bits, bit fields without masks",
         picfix::MakeMaskedBmp(5, 3, 32, {0, 0, 0, 0}, 124),
         124,
         3,
         {0xFF0000, 0xFF00, 0xFF},
         14 + 124},
        {"32 bits", MakeBmp(5, 3, 32), 40, 0, {0xFF0000, 0xFF00, 0xFF}, 14 + 40},
        {"8-bit run-length, 124 bytes",
         header(picfix::MakeRunLengthBmp(5, 3, 8), 124),
         124,
         1,
         {0, 0, 0},
         14 + 124 + 1024},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.bmp.Bytes();
        auto image = OverMemory(bytes);
        ASSERT_EQ(image->Open(), 1) << c.name;
        EXPECT_EQ(image->headerSize, c.headerSize) << c.name;
        EXPECT_EQ(image->compression, c.compression) << c.name;
        for (int i = 0; i < 3; i++) EXPECT_EQ(image->colorMasks[i], c.masks[size_t(i)]) << c.name;
        EXPECT_EQ(image->dataOffset, c.dataOffset) << c.name;
        EXPECT_EQ(image->frameInfo->bitCount, c.bmp.bits) << c.name;
        const RGBQUAD* p = image->frameInfo->palette;
        ASSERT_EQ(p == nullptr, c.bmp.bits > 8) << c.name;
        if (p) {
            // A table looked for right after the first 40 bytes would take its colours from the
            // rest of the longer header.
            EXPECT_EQ(p[1].rgbRed, c.bmp.colors[1].red) << c.name;
            EXPECT_EQ(p[1].rgbBlue, c.bmp.colors[1].blue) << c.name;
        }
        // Codes have no fixed length a row, so the frame size is all the file holds after the data
        // offset: not stride times height, as for plain rows.
        if (c.compression == bmp::kRle8) {
            EXPECT_EQ(image->frameInfo->frameSize, int32_t(bytes.size()) - c.dataOffset) << c.name;
        }
        // With 0 the bitmap has 8 bits a pixel, whatever the picture's depth; with 1 it has the
        // picture's own. The caller owns it and deletes it.
        mBitmap* made = image->CreateBitmap(0);
        ASSERT_NE(made, nullptr) << c.name;
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 5; x++)
                ASSERT_EQ(At(*made, x, y),
                          ExpectedIndex(*made, c.bmp, c.bmp.values[size_t(y) * 5 + x]))
                    << c.name << " at " << x << "," << y;
        delete made;
        image->Close();
    }
    EXPECT_EQ(TakeReports(), Reports{});
}

// A target of the picture's own depth takes 32-bit pixels as they are stored; one whose pixels
// would need other masks, or a run-length picture below 8 bits, is refused as the wrong format.
TEST_F(BmpTest, TargetsOfThePicturesOwnDepth) {
    Bmp wide = MakeBmp(5, 3, 32);
    auto image = OverMemory(wide.Bytes());
    mBitmap* made = image->CreateBitmap(1);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->info->bitCount, 32);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(GetU32(made->info->topRow + y * made->info->rowStep + 4 * x),
                      wide.values[size_t(y) * 5 + x]);
    delete made;
    image->Close();
    EXPECT_EQ(TakeReports(), Reports{});

    for (const Bmp& b : {picfix::MakeMaskedBmp(5, 3, 16, {0xF800, 0x7E0, 0x1F, 0}),
                         picfix::MakeRunLengthBmp(5, 3, 4)}) {
        auto other = OverMemory(b.Bytes());
        // Deleted at once, which is also fine for a null pointer. The test is about the report and
        // does not say what comes back.
        delete other->CreateBitmap(1);
        EXPECT_EQ(TakeReports(), Reports{"mImageBMP|Bitmap error:Bitmap wrong format"});
        other->Close();
    }
}

TEST_F(BmpTest, DeepPicturesHaveNoPaletteAndConvertThroughTheTable) {
    Bmp b = MakeBmp(9, 4, 24);
    auto image = OverMemory(b.Bytes());
    mBitmap* made = image->CreateBitmap(0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(image->frameInfo->palette, nullptr);
    EXPECT_EQ(image->frameInfo->paletteChanged, 0);
    // The new bitmap must not stay behind as the image's target, or deleting it below would leave
    // the image with a dangling pointer.
    EXPECT_EQ(image->target, nullptr);
    EXPECT_EQ(image->convertTable, nullptr); // freed after the draw
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 9; x++)
            ASSERT_EQ(At(*made, x, y), ExpectedIndex(*made, b, b.values[size_t(y) * 9 + x]));
    delete made;
    image->Close();
    EXPECT_EQ(TakeReports(), Reports{});
}

// A deep pixel is drawn as the default palette's entry nearest its own colour: white as the
// palette's white, not as the grey nearest the lowest value of the top step.
TEST_F(BmpTest, DeepPixelsDrawAsThePalettesNearestColour) {
    RGBQUAD palette[256];
    mBitmap::LoadDefaultPalette(palette);
    struct Case {
        const char* name;
        uint32_t rgb;
        bool held; // the palette holds the colour itself
    };
    // All three survive the cut to 4 bits a channel exactly, 0x88 being 8 times 17 and 0xFF 15
    // times 17, so the expected entry can be looked up from the colour itself.
    const Case cases[] = {
        {"white", 0xFFFFFF, true}, {"mid-grey", 0x888888, false}, {"pure red", 0xFF0000, true}};
    for (const Case& c : cases) {
        Bmp b{1, 1, 24, {c.rgb}, {}};
        auto image = OverMemory(b.Bytes());
        ASSERT_EQ(image->Open(), 1) << c.name;
        mBitmap target(1, 1, 8);
        // The target gets the same palette that the test later indexes, so the drawn index means
        // the same colour in both.
        target.SetColors(palette, 0, 256);
        image->SetTarget(&target);
        image->Draw(0, 0, nullptr);
        image->SetTarget(nullptr);
        // The colour is written as 0xRRGGBB and RGBQUAD starts with blue, so the lowest byte goes
        // first.
        RGBQUAD truth{uint8_t(c.rgb), uint8_t(c.rgb >> 8), uint8_t(c.rgb >> 16), 0};
        uint8_t drawn = At(target, 0, 0);
        EXPECT_EQ(drawn, target.NearestColor(&truth)) << c.name;
        const RGBQUAD& shown = palette[drawn];
        // Nearest is enough for the mid-grey, which the palette lacks. The other two must come out
        // exactly.
        if (c.held) {
            EXPECT_EQ(shown.rgbRed << 16 | shown.rgbGreen << 8 | shown.rgbBlue, int(c.rgb))
                << c.name;
        }
        image->Close();
    }
    EXPECT_EQ(TakeReports(), Reports{});
}

TEST_F(BmpTest, SeekFrameAndTheUnsupportedOperations) {
    auto image = OverMemory(MakeBmp(4, 4, 8).Bytes());
    ASSERT_EQ(image->Open(), 1);
    // A bitmap has one frame, so any frame number leads to it: asking for frame 7 answers 0 and
    // puts the stream at the start of the rows.
    EXPECT_EQ(image->SeekFrame(7, 1), 0);
    EXPECT_EQ(image->info->position, image->dataOffset);
    // No target has been set, which is a failure of its own and is reported once.
    EXPECT_EQ(image->Draw(0, 0, nullptr), -1);
    EXPECT_EQ(TakeReports(), Reports{"mImageBMP|Bitmap error"});
    image->EnableTransparency(1);
    image->SetTransparent(3);
    image->EnableRemap(1);
    image->MatchPalette();
    EXPECT_EQ(image->WriteHeader(), 0);
    EXPECT_EQ(image->WriteFrame(0, 0, nullptr), 0);
    // One report for each of the six calls above, in place of any effect; the transparency flag
    // checked next is still 0.
    EXPECT_EQ(TakeReports(), Reports(6, "mImageBMP|Not implemented"));
    EXPECT_EQ(image->frameInfo->transparent, 0);
    image->Close();
}

TEST_F(BmpTest, PaletteBlockIsFreedWithTheImage) {
    size_t before = TestLiveGlobalBlocks();
    {
        auto image = OverMemory(MakeBmp(4, 4, 4).Bytes());
        ASSERT_EQ(image->Open(), 1);
        // The count is taken after the scope ends, so it covers what Close frees and what the
        // destructor frees.
        image->Close();
    }
    EXPECT_EQ(TestLiveGlobalBlocks(), before);
    auto image = OverMemory(MakeBmp(4, 4, 4).Bytes());
    // Armed after the reader has been made, so that the failure falls inside Open.
    TestFailAllocation(1);
    EXPECT_EQ(image->Open(), 0);
    EXPECT_EQ(TakeReports(), Reports{"mImageBMP|Out of memory"});
    image->Close();
}

} // namespace

namespace {

// A sprite opens its picture when it is given it and again when it goes on a stage, after the
// picture has moved the stream: the second Open reads the same headers and the picture draws
// the same, in memory and from a file.
TEST_F(BmpTest, OpeningAgainAfterDrawingReadsTheSameHeaders) {
    TempDir dir;
    for (int bits : {8, 24}) {
        Bmp b = MakeBmp(7, 5, bits, 3);
        for (bool file : {false, true}) {
            std::unique_ptr<mImageBMP> image;
            if (file) {
                image = std::make_unique<mImageBMP>();
                ASSERT_EQ(image->OpenFile(dir.Write("b.bmp", b.Bytes()).c_str(), 0), 1);
            } else {
                image = OverMemory(b.Bytes());
            }
            std::string what = std::to_string(bits) + (file ? " bits, file" : " bits, memory");
            auto target = Target(9, 7);
            ASSERT_EQ(image->Open(), 1) << what;
            image->SetTarget(target.get());
            EXPECT_EQ(image->Draw(1, 1, nullptr), 0) << what;
            // In the first round Open is called with the old target still set, in the second with
            // none. Neither may change what is read.
            for (int again = 0; again < 2; again++) {
                ASSERT_EQ(image->Open(), 1) << what;
                EXPECT_EQ(image->frameInfo->width, 7) << what;
                EXPECT_EQ(image->frameInfo->height, 5) << what;
                // A new target each round: on the old one, pixels left by the draw before would
                // hide a draw that did nothing.
                auto fresh = Target(9, 7);
                image->SetTarget(fresh.get());
                EXPECT_EQ(image->Draw(1, 1, nullptr), 0) << what;
                ExpectPlaced(*fresh, b, 1, 1, RECT{0, 0, 9, 7}, what);
                image->SetTarget(nullptr);
            }
            image->Close();
        }
    }
    EXPECT_EQ(TakeReports(), Reports{});
}

} // namespace
