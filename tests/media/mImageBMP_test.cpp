#include "media/mImageBMP.h"
#include "tests/support/PlatformTest.h"
#include "writers/PictureFixtures.h"

#include <memory>
#include <set>
#include <string>

namespace {

using picfix::Bmp;
using picfix::MakeBmp;
using Reports = std::vector<std::string>;

constexpr uint32_t kTagBmp = 'B' | 'M' << 8 | 'P' << 16;
constexpr uint8_t kUntouched = 0xEE;

// The 8-bit index the reader gives a pixel value of `bits` bits in `target`: deep values are
// taken to 4 bits a channel, each step standing for 17 times itself.
uint8_t ExpectedIndex(mBitmap& target, int bits, uint32_t v) {
    if (bits <= 8) return uint8_t(v);
    uint8_t red, green, blue;
    if (bits == 16) {
        red = uint8_t(((v >> 10 & 31) >> 1) * 17);
        green = uint8_t(((v >> 5 & 31) >> 1) * 17);
        blue = uint8_t(((v & 31) >> 1) * 17);
    } else {
        red = uint8_t((v >> 20 & 15) * 17);
        green = uint8_t((v >> 12 & 15) * 17);
        blue = uint8_t((v >> 4 & 15) * 17);
    }
    RGBQUAD c{blue, green, red, 0};
    return uint8_t(target.NearestColor(&c));
}

class BmpTest : public PlatformTest {
protected:
    std::vector<uint8_t> data;

    std::unique_ptr<mImageBMP> OverMemory(std::vector<uint8_t> bytes) {
        data = std::move(bytes);
        auto image = std::make_unique<mImageBMP>();
        image->OpenMemory(data.data(), int32_t(data.size()));
        return image;
    }
    // A target of w x h filled with kUntouched.
    static std::unique_ptr<mBitmap> Target(int w, int h) {
        auto t = std::make_unique<mBitmap>(w, h, 8);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) t->info->topRow[y * t->info->rowStep + x] = kUntouched;
        return t;
    }
    static uint8_t At(const mBitmap& t, int x, int y) {
        return t.info->topRow[y * t.info->rowStep + x];
    }
    // Every target pixel: the picture's where it is placed at (x, y) inside `clip`, else
    // untouched.
    static void ExpectPlaced(mBitmap& target, const Bmp& b, int x, int y, RECT clip,
                             const std::string& what) {
        for (int ty = 0; ty < target.info->height; ty++) {
            for (int tx = 0; tx < target.info->width; tx++) {
                int px = tx - x, py = ty - y;
                bool inside = px >= 0 && py >= 0 && px < b.width && py < b.height &&
                              tx >= clip.left && tx < clip.right && ty >= clip.top &&
                              ty < clip.bottom;
                uint8_t want =
                    inside ? ExpectedIndex(target, b.bits, b.values[size_t(py) * b.width + px])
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
        EXPECT_EQ(f->dirtyRight, c.width);
        EXPECT_EQ(f->dirtyBottom, c.height);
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
        b.colors.resize(used == 16 ? 16 : 256);
        auto image = OverMemory(b.Bytes());
        ASSERT_EQ(image->Open(), 1);
        const RGBQUAD* p = image->frameInfo->palette;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(image->frameInfo->paletteChanged, 1);
        for (int i = 0; i < 256; i++) {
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
    EXPECT_EQ(image->frameInfo->palette[19].rgbRed, shortTable.colors[19].red);
    EXPECT_EQ(image->frameInfo->palette[20].rgbRed, 0);
    EXPECT_EQ(image->frameInfo->palette[255].rgbGreen, 0);
    image->Close();
    EXPECT_EQ(TakeReports(), Reports{});
}

// Every depth, at widths that need row padding, stored either way up, placed at offsets
// that start inside a byte, clipped or not: exactly the picture, converted where deep, and
// nothing outside it.
TEST_F(BmpTest, DrawPlacesEveryDepthExactly) {
    TempDir dir;
    for (int bits : {1, 4, 8, 16, 24}) {
        for (int width : {1, 5, 13, 33}) {
            for (bool topDown : {false, true}) {
                Bmp b = MakeBmp(width, 6, bits, width);
                b.topDown = topDown;
                std::string what = std::to_string(bits) + " bits, " + std::to_string(width) +
                                   (topDown ? " wide, top down" : " wide");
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
                    ASSERT_EQ(image->Draw(p.x, p.y, &p.clip), 0) << what;
                    ExpectPlaced(*target, b, p.x, p.y, p.clip,
                                 what + " at " + std::to_string(p.x) + "," + std::to_string(p.y));
                    image->SetTarget(nullptr);
                    image->Close();
                }
                // The same through a file stream with a small buffer, without a clip.
                mImageBMP file;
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
    for (auto [x, y] : {std::pair{10, 20}, std::pair{-2, -2}}) {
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
    ASSERT_EQ(image->Open(), 1);
    int32_t position = image->info->position;
    RECT clip{0, 0, 3, 3};
    for (auto [x, y] : {std::pair{10, 0}, std::pair{0, 10}, std::pair{-4, 0}, std::pair{3, 3}})
        EXPECT_EQ(image->Draw(x, y, &clip), 0);
    EXPECT_EQ(image->info->position, position);
    ExpectPlaced(*target, MakeBmp(4, 4, 8), 0, 0, RECT{0, 0, 0, 0}, "nothing");
    image->SetTarget(nullptr);
    image->Close();
}

TEST_F(BmpTest, RefusedHeaders) {
    struct Case {
        const char* name;
        size_t at;
        std::vector<uint8_t> patch;
    };
    const Case cases[] = {
        {"not BM", 0, {'B', 'A'}},
        {"core header", 14, {12, 0, 0, 0}},
        {"version 5 header", 14, {124, 0, 0, 0}},
        {"run-length", 14 + 16, {1, 0, 0, 0}},
        {"bit fields", 14 + 16, {3, 0, 0, 0}},
        {"32 bits", 14 + 14, {32, 0}},
        {"2 bits", 14 + 14, {2, 0}},
        {"no width", 14 + 4, {0, 0, 0, 0}},
        {"negative width", 14 + 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"no height", 14 + 8, {0, 0, 0, 0}},
        {"lowest height", 14 + 8, {0, 0, 0, 0x80}},
        {"rows past 2 GB", 14 + 4, {0, 0, 0, 0x40}},
        {"width and height near 2^31", 14 + 4, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"offset past 2 GB", 10, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = MakeBmp(4, 4, 8).Bytes();
        std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + long(c.at));
        auto image = OverMemory(bytes);
        EXPECT_EQ(image->Open(), 0) << c.name;
        EXPECT_EQ(image->imageInfo->tag, 0u) << c.name;
        EXPECT_EQ(TakeReports(), Reports{"mImageBMP|File type error"}) << c.name;
        auto target = Target(4, 4);
        image->SetTarget(target.get());
        EXPECT_EQ(image->Draw(0, 0, nullptr), -1) << c.name;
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
    const std::set<std::string> expected = {"mImageBMP|File type error",
                                            "mImageBMP|File read error", "mFile|File seek error"};
    TempDir dir;
    for (int bits : {1, 4, 24}) {
        std::vector<uint8_t> whole = MakeBmp(7, 3, bits).Bytes();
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
                image->Draw(2, 3, nullptr);
                image->SetTarget(nullptr);
                image->Close();
                for (int y = 0; y < 8; y++) {
                    for (int x = 0; x < 12; x++) {
                        if (x < 2 || x >= 9 || y < 3 || y >= 6) {
                            ASSERT_EQ(At(*target, x, y), kUntouched) << n;
                        }
                    }
                }
                for (const std::string& r : TakeReports())
                    ASSERT_TRUE(expected.count(r.substr(0, r.find(":/")))) << n << ": " << r;
            }
        }
    }
}

TEST_F(BmpTest, DeepPicturesHaveNoPaletteAndConvertThroughTheTable) {
    Bmp b = MakeBmp(9, 4, 24);
    auto image = OverMemory(b.Bytes());
    mBitmap* made = image->CreateBitmap(0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(image->frameInfo->palette, nullptr);
    EXPECT_EQ(image->frameInfo->paletteChanged, 0);
    EXPECT_EQ(image->target, nullptr);
    EXPECT_EQ(image->convertTable, nullptr); // freed after the draw
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 9; x++)
            ASSERT_EQ(At(*made, x, y), ExpectedIndex(*made, 24, b.values[size_t(y) * 9 + x]));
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
    const Case cases[] = {
        {"white", 0xFFFFFF, true}, {"mid-grey", 0x888888, false}, {"pure red", 0xFF0000, true}};
    for (const Case& c : cases) {
        Bmp b{1, 1, 24, {c.rgb}, {}};
        auto image = OverMemory(b.Bytes());
        ASSERT_EQ(image->Open(), 1) << c.name;
        mBitmap target(1, 1, 8);
        target.SetColors(palette, 0, 256);
        image->SetTarget(&target);
        image->Draw(0, 0, nullptr);
        image->SetTarget(nullptr);
        RGBQUAD truth{uint8_t(c.rgb), uint8_t(c.rgb >> 8), uint8_t(c.rgb >> 16), 0};
        uint8_t drawn = At(target, 0, 0);
        EXPECT_EQ(drawn, target.NearestColor(&truth)) << c.name;
        const RGBQUAD& shown = palette[drawn];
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
    EXPECT_EQ(image->SeekFrame(7, 1), 0);
    EXPECT_EQ(image->info->position, image->dataOffset);
    EXPECT_EQ(image->Draw(0, 0, nullptr), -1);
    EXPECT_EQ(TakeReports(), Reports{"mImageBMP|Bitmap error"});
    image->EnableTransparency(1);
    image->SetTransparent(3);
    image->EnableRemap(1);
    image->MatchPalette();
    EXPECT_EQ(image->WriteHeader(), 0);
    EXPECT_EQ(image->WriteFrame(0, 0, nullptr), 0);
    EXPECT_EQ(TakeReports(), Reports(6, "mImageBMP|Not implemented"));
    EXPECT_EQ(image->frameInfo->transparent, 0);
    image->Close();
}

TEST_F(BmpTest, PaletteBlockIsFreedWithTheImage) {
    size_t before = TestLiveGlobalBlocks();
    {
        auto image = OverMemory(MakeBmp(4, 4, 4).Bytes());
        ASSERT_EQ(image->Open(), 1);
        image->Close();
    }
    EXPECT_EQ(TestLiveGlobalBlocks(), before);
    auto image = OverMemory(MakeBmp(4, 4, 4).Bytes());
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
            for (int again = 0; again < 2; again++) {
                ASSERT_EQ(image->Open(), 1) << what;
                EXPECT_EQ(image->frameInfo->width, 7) << what;
                EXPECT_EQ(image->frameInfo->height, 5) << what;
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
