/*
 * Builds small PCX and DCX pictures in memory, opens them through the image reader from a memory
 * block or a temporary file, and compares the decoded size, palette and pixels with the values
 * they were made from. Drawing goes into an 8-bit bitmap prefilled with a marker value, so a
 * missing pixel and a stray write both show up. The usual order is attach the stream, open, set
 * the target, draw, detach the target, close. Error reports collect outside the image and are
 * taken by the tests, which check their exact text as well as the return values.
 */
#include "media/mImagePCX.h"
#include "tests/support/PlatformTest.h"
#include "writers/PictureFixtures.h"

#include <memory>
#include <set>
#include <string>

namespace {

using picfix::MakePcx;
using picfix::Pcx;
using Reports = std::vector<std::string>;

// Shifts bind tighter than the ors, so 'P' is the lowest byte and the value is 0x00584350.
constexpr uint32_t kTagPcx = 'P' | 'C' << 8 | 'X' << 16;
// Marks pixels that no draw has written. Hand-made pictures should use other values, or a skipped
// pixel would look the same as a drawn one.
constexpr uint8_t kUntouched = 0xEE;

// The caller owns the bitmap and must keep it alive for as long as an image has it as its target.
std::unique_ptr<mBitmap> Target(int w, int h) {
    auto t = std::make_unique<mBitmap>(w, h, 8);
    // Rows are reached from topRow by rowStep, not by the width, because a bitmap row can be
    // longer than its visible pixels.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) t->info->topRow[y * t->info->rowStep + x] = kUntouched;
    return t;
}

// Does no range check: x and y must lie inside the bitmap.
uint8_t At(const mBitmap& t, int x, int y) {
    return t.info->topRow[y * t.info->rowStep + x];
}

// The index the reader gives a pixel value of the picture's layout in `target`: deep values are
// taken to 4 bits a channel, each step standing for 17 times itself.
uint8_t ExpectedIndex(mBitmap& target, const Pcx& p, uint32_t v) {
    if (p.bits * p.planes <= 8) return uint8_t(v);
    // RGBQUAD starts with blue, so the lowest byte of the value is blue. For 0xABCDEF the high
    // halves are A, C and E, which gives red 170, green 204 and blue 238; the low halves are
    // dropped.
    RGBQUAD c{uint8_t((v >> 4 & 15) * 17), uint8_t((v >> 12 & 15) * 17),
              uint8_t((v >> 20 & 15) * 17), 0};
    // The target itself is asked, so the expected index follows whatever palette that bitmap
    // holds.
    return uint8_t(target.NearestColor(&c));
}

// Every target pixel: the picture's where it is placed at (x, y) inside `clip`, else
// untouched.
void ExpectPlaced(mBitmap& target, const Pcx& p, int x, int y, RECT clip, const std::string& what) {
    // Walks the whole target rather than the picture, so writes outside the picture or the clip
    // are found too. A failed ASSERT leaves only this helper; the calling test goes on.
    for (int ty = 0; ty < target.info->height; ty++) {
        for (int tx = 0; tx < target.info->width; tx++) {
            int px = tx - x, py = ty - y;
            // Right and bottom of the clip are exclusive. With x = -10, target column 0 asks for
            // picture column 10, which a 7-pixel-wide picture doesn't have, so the marker is
            // expected there.
            bool inside = px >= 0 && py >= 0 && px < p.width && py < p.height && tx >= clip.left &&
                          tx < clip.right && ty >= clip.top && ty < clip.bottom;
            uint8_t want =
                inside ? ExpectedIndex(target, p, p.values[size_t(py) * p.width + px]) : kUntouched;
            ASSERT_EQ(At(target, tx, ty), want) << what << " at " << tx << "," << ty;
        }
    }
}

void ExpectColors(const RGBQUAD* palette, const std::vector<picfix::Rgb>& colors, int first,
                  const std::string& what) {
    // The length of `colors` decides how many entries are compared; an empty list checks nothing.
    for (size_t i = 0; i < colors.size(); i++) {
        const RGBQUAD& c = palette[first + int(i)];
        ASSERT_EQ(c.rgbRed, colors[i].red) << what << " entry " << i;
        ASSERT_EQ(c.rgbGreen, colors[i].green) << what << " entry " << i;
        ASSERT_EQ(c.rgbBlue, colors[i].blue) << what << " entry " << i;
        ASSERT_EQ(c.rgbReserved, 0) << what;
    }
}

// Fixture that keeps the bytes behind an image alive for the whole test, whether they are read
// from memory or from a file.
class PcxTest : public PlatformTest {
protected:
    // Backs the memory streams. OpenMemory gets a bare pointer into it and each further memory
    // image replaces the contents, so tests close one image before they build the next.
    std::vector<uint8_t> data;
    TempDir dir;

    // Attaches a stream to a new image without calling Open. Tests that go straight to Draw
    // therefore also check that Draw reads the header by itself. Every file image is written under
    // the same name in `dir`.
    template <class Image = mImagePCX>
    std::unique_ptr<Image> Over(std::vector<uint8_t> bytes, bool file = false) {
        auto image = std::make_unique<Image>();
        if (file) {
            // The buffer sizes are set before the file is opened; they are small so that reading
            // even a short picture has to refill the buffer.
            image->SetBufferSizes(64, 64);
            EXPECT_EQ(image->OpenFile(dir.Write("p.pcx", bytes).c_str(), 0), 1);
        } else {
            data = std::move(bytes);
            image->OpenMemory(data.data(), int32_t(data.size()));
        }
        return image;
    }
};

TEST_F(PcxTest, OpenReadsTheHeaderAndThe256ColourPalette) {
    for (bool file : {false, true}) {
        Pcx p = MakePcx(320, 200, 8, 1);
        auto image = Over(p.Bytes(), file);
        ASSERT_EQ(image->Open(), 1);
        const FrameInfo* f = image->frameInfo;
        EXPECT_EQ(image->imageInfo->tag, kTagPcx);
        EXPECT_EQ(image->imageInfo->frames, 1);
        EXPECT_EQ(f->width, 320);
        EXPECT_EQ(f->height, 200);
        EXPECT_EQ(f->bitCount, 8);
        EXPECT_EQ(f->planes, 1);
        EXPECT_EQ(image->scanLineBytes, 320);
        EXPECT_EQ(image->dataOffset, 128);
        // One frame counts height times the bytes of a scan line: 200 * 320 = 64000.
        EXPECT_EQ(f->frameSize, 200 * 320);
        EXPECT_EQ(f->paletteChanged, 1);
        ASSERT_NE(f->palette, nullptr);
        ExpectColors(f->palette, p.tailPalette, 0, "tail palette");
        image->Close();
    }
    // Taking the reports also empties the list, so this one check covers both the memory pass and
    // the file pass.
    EXPECT_EQ(TakeReports(), Reports{});
}

TEST_F(PcxTest, HeaderColoursAndPicturesWithoutAPalette) {
    // 16 colours in 4 planes of 1 bit: entries 0 to 15 from the header, the rest as they were.
    Pcx planar = MakePcx(9, 3, 1, 4);
    auto image = Over(planar.Bytes());
    ASSERT_EQ(image->Open(), 1);
    ExpectColors(image->frameInfo->palette, planar.headerColors, 0, "header");
    // The pointer is moved past the 16 header colours; the other 240 of the 256 entries must be
    // zero.
    ExpectColors(image->frameInfo->palette + 16, std::vector<picfix::Rgb>(240, {0, 0, 0}), 0,
                 "rest");
    image->Close();
    // A monochrome picture whose header gives both colours alike is black and white.
    Pcx mono = MakePcx(9, 3, 1, 1);
    mono.headerColors.assign(16, {0, 0, 0});
    auto bw = Over(mono.Bytes());
    ASSERT_EQ(bw->Open(), 1);
    ExpectColors(bw->frameInfo->palette, {{0, 0, 0}, {255, 255, 255}}, 0, "monochrome");
    bw->Close();
    // 24 bits in three planes: no palette. So small a file holds no 769 bytes behind its scan
    // lines: looking for them seeks nowhere before the start.
    for (bool file : {false, true}) {
        auto deep = Over(MakePcx(3, 2, 8, 3).Bytes(), file);
        // Guards the premise of this case: below 897 bytes, stepping back 769 from the end would
        // land inside the 128-byte header or before the start of the data.
        ASSERT_LT(int(deep->DataLength()), 128 + 769);
        ASSERT_EQ(deep->Open(), 1);
        EXPECT_EQ(deep->frameInfo->palette, nullptr);
        EXPECT_EQ(deep->frameInfo->paletteChanged, 0);
        deep->Close();
    }
    // An 8-bit picture without the 256-colour palette keeps its header colours.
    Pcx bare = MakePcx(5, 2, 8, 1);
    bare.tailPalette.clear();
    auto plain = Over(bare.Bytes());
    ASSERT_EQ(plain->Open(), 1);
    ASSERT_NE(plain->frameInfo->palette, nullptr);
    ExpectColors(plain->frameInfo->palette, bare.headerColors, 0, "bare");
    plain->Close();
    EXPECT_EQ(TakeReports(), Reports{});
}

// Every layout that converts, at offsets that start inside a byte and with clips that split
// runs: exactly the picture, and nothing outside the clip.
TEST_F(PcxTest, DrawPlacesEveryLayoutExactly) {
    const struct { int bits, planes; } layouts[] = {{8, 1}, {1, 1}, {1, 4}, {1, 3}, {4, 1}, {8, 3}};
    for (const auto& l : layouts) {
        // Widths 1 and 7 leave a byte of a 1-bit line partly used, 16 fills two bytes exactly, and
        // 29 takes three bytes and five bits.
        for (int width : {1, 7, 16, 29}) {
            Pcx p = MakePcx(width, 7, l.bits, l.planes, width);
            std::string what = std::to_string(l.bits) + "x" + std::to_string(l.planes) + " " +
                               std::to_string(width) + " wide";
            // At (-10, -2) the 16-pixel picture shows only its columns 10 to 15, and the narrower
            // ones nothing. The clip of 6 to 9 cuts columns 1 to 3 out of a picture at x = 5. At
            // (39, 8) a single pixel lands in the corner, and the last clip is larger than the 40
            // x 9 target, whose edges must then limit the draw.
            const struct {
                int x, y;
                RECT clip;
            } placings[] = {{0, 0, {0, 0, 40, 9}},   {-10, -2, {0, 0, 40, 9}},
                            {-3, 1, {0, 0, 40, 9}},  {5, 2, {6, 3, 9, 7}},
                            {-7, 0, {2, 0, 13, 9}},  {39, 8, {0, 0, 40, 9}},
                            {2, 1, {-5, -5, 99, 99}}};
            for (bool file : {false, true}) {
                for (const auto& at : placings) {
                    // A new image for each placing keeps one draw's stream position and header
                    // state from helping the next.
                    auto image = Over(p.Bytes(), file);
                    auto target = Target(40, 9);
                    image->SetTarget(target.get());
                    // The result is 0 even where the picture lies wholly outside the clip: having
                    // nothing to show is no failure.
                    ASSERT_EQ(image->Draw(at.x, at.y, &at.clip), 0) << what;
                    ExpectPlaced(*target, p, at.x, at.y, at.clip,
                                 what + " at " + std::to_string(at.x) + "," + std::to_string(at.y));
                    // The target is declared after the image and so destroyed first; detaching it
                    // keeps the image from holding a pointer to a dead bitmap.
                    image->SetTarget(nullptr);
                    image->Close();
                }
            }
        }
    }
    EXPECT_EQ(TakeReports(), Reports{});
}

// Hand-made scan lines of a 4 x 3 picture, 8 bits in one plane.
std::vector<uint8_t> WithScanLines(std::vector<uint8_t> codes) {
    Pcx p{4, 3, 8, 1, std::vector<uint32_t>(12, 0)};
    p.bytesPerLine = 4;
    std::vector<uint8_t> bytes = p.Bytes();
    // Keeps just the 128-byte header, so the codes that follow are the only picture data and no
    // palette comes after them.
    bytes.resize(128);
    bytes.insert(bytes.end(), codes.begin(), codes.end());
    return bytes;
}

TEST_F(PcxTest, RunLengthCodes) {
    // 0xC3 7 is three 7s; 0xC0 and its value give nothing; a run past the line's end is cut
    // there, and the next line starts with the next code.
    auto image = Over(WithScanLines({0xC3, 7, 0xC0, 9, 1, 0xC6, 5, 1, 2, 3, 4}));
    auto target = Target(4, 3);
    image->SetTarget(target.get());
    ASSERT_EQ(image->Draw(0, 0, nullptr), 0);
    const uint8_t want[3][4] = {{7, 7, 7, 1}, {5, 5, 5, 5}, {1, 2, 3, 4}};
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(At(*target, x, y), want[y][x]) << x << "," << y;
    image->SetTarget(nullptr);
    image->Close();
    // Cut inside the last line: the lines before it are drawn, then the read fails.
    auto cut = Over(WithScanLines({0xC4, 1, 0xC4, 2, 3, 0xC2}));
    auto t2 = Target(4, 3);
    cut->SetTarget(t2.get());
    EXPECT_EQ(cut->Draw(0, 0, nullptr), -1);
    EXPECT_EQ(TakeReports(), Reports{"mImagePCX|File read error"});
    for (int x = 0; x < 4; x++) {
        EXPECT_EQ(At(*t2, x, 0), 1);
        EXPECT_EQ(At(*t2, x, 1), 2);
        EXPECT_EQ(At(*t2, x, 2), kUntouched);
    }
    cut->SetTarget(nullptr);
    cut->Close();
}

TEST_F(PcxTest, LayoutsWithoutAConversionDrawNothing) {
    // The third pair makes 8 bits a pixel in all, like the plain 256-colour layout, yet isn't
    // drawn: the pair of bits and planes decides, not their product.
    for (auto [bits, planes] : {std::pair{2, 1}, std::pair{8, 4}, std::pair{4, 2}}) {
        Pcx p{6, 2, bits, planes, std::vector<uint32_t>(12, 1)};
        auto image = Over(p.Bytes());
        auto target = Target(6, 2);
        image->SetTarget(target.get());
        // An unsupported layout counts as success here, with no report, so the return value alone
        // doesn't tell whether anything was drawn.
        EXPECT_EQ(image->Draw(0, 0, nullptr), 0);
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 6; x++) EXPECT_EQ(At(*target, x, y), kUntouched);
        image->SetTarget(nullptr);
        image->Close();
    }
    EXPECT_EQ(TakeReports(), Reports{});
}

TEST_F(PcxTest, RefusedHeaders) {
    // One damaged header: `patch` overwrites the bytes of a good file from offset `at`.
    struct Case {
        const char* name;
        size_t at;
        std::vector<uint8_t> patch;
    };
    // Two-byte fields are low byte first. The xmax and ymax cases rely on the fixture's picture
    // not starting at 0, 0: xmax 1 is refused only if xmin is above 1, and ymax 0 only if ymin is
    // above 0. Two bytes a line are too few for 20 pixels of 8 bits.
    const Case cases[] = {
        {"manufacturer 5", 0, {5}},      {"not run-length", 2, {0}},
        {"xmax before xmin", 8, {1, 0}}, {"ymax before ymin", 10, {0, 0}},
        {"no planes", 65, {0}},          {"no bits", 3, {0}},
        {"lines too short", 66, {2, 0}}, {"lines of nothing", 66, {0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = MakePcx(20, 4, 8, 1).Bytes();
        std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + long(c.at));
        auto image = Over(bytes);
        EXPECT_EQ(image->Open(), 0) << c.name;
        EXPECT_EQ(TakeReports(), Reports{"mImagePCX|File type error"}) << c.name;
        auto target = Target(4, 4);
        image->SetTarget(target.get());
        EXPECT_EQ(image->Draw(0, 0, nullptr), -1) << c.name;
        // Drops what the failed Draw reported, so the next case starts with an empty list and can
        // expect exactly one report.
        TestClearMessageBoxes();
        image->SetTarget(nullptr);
        image->Close();
    }
}

// Cut short at every length, in memory and through a file's small buffer, and with every run
// count: only the reader's and the stream's reports, nothing written outside its place.
TEST_F(PcxTest, DamagedData) {
    const std::set<std::string> expected = {"mImagePCX|File type error",
                                            "mImagePCX|File read error", "mFile|File seek error"};
    std::vector<std::vector<uint8_t>> inputs;
    for (auto [bits, planes] : {std::pair{8, 1}, std::pair{1, 4}, std::pair{8, 3}}) {
        std::vector<uint8_t> whole = MakePcx(7, 3, bits, planes).Bytes();
        // Runs from the empty input up to and including the whole file, so the undamaged picture
        // is tried as well.
        for (size_t n = 0; n <= whole.size(); n++)
            inputs.emplace_back(whole.begin(), whole.begin() + long(n));
    }
    // The low six bits are the count, 0 to 63. With 0xC0 both runs give nothing and only the
    // literal 1 is left; with 0xFF each run of 63 is cut at the 4-pixel line.
    for (int code = 0xC0; code <= 0xFF; code++)
        inputs.push_back(WithScanLines({uint8_t(code), 3, uint8_t(code), 4, 1}));
    for (const std::vector<uint8_t>& bytes : inputs) {
        for (bool file : {false, true}) {
            auto image = Over(bytes, file);
            auto target = Target(12, 8);
            image->SetTarget(target.get());
            // A 7 x 3 picture at (2, 3) covers columns 2 to 8, so it sticks out of the clip by one
            // column on either side.
            RECT clip{3, 3, 8, 6};
            // The result isn't checked because it depends on where the data was cut; what counts
            // is the pixels outside the clip and the reports.
            image->Draw(2, 3, &clip);
            image->SetTarget(nullptr);
            image->Close();
            for (int y = 0; y < 8; y++) {
                for (int x = 0; x < 12; x++) {
                    if (x < 3 || x >= 8 || y < 3 || y >= 6) {
                        ASSERT_EQ(At(*target, x, y), kUntouched) << bytes.size();
                    }
                }
            }
            // Seek errors may carry a path, so the text from ":/" on is cut off. If there is none,
            // find gives npos and the whole report is compared.
            for (const std::string& r : TakeReports())
                ASSERT_TRUE(expected.count(r.substr(0, r.find(":/")))) << bytes.size() << r;
        }
    }
}

// The largest header of 8 bits in one plane: 65535 x 65536 pixels in 65535-byte lines, over a
// few bytes of data. It opens, and a draw decodes no further than the data.
TEST_F(PcxTest, LargestHeaderDrawsOnlyWhatTheDataHolds) {
    std::vector<uint8_t> bytes = MakePcx(4, 4, 8, 1).Bytes();
    for (size_t at : {4u, 6u}) picfix::Put16(bytes, at, 0);
    for (size_t at : {10u, 66u}) picfix::Put16(bytes, at, 0xFFFF);
    // Both ends count, so xmax 0xFFFE gives 65535 pixels. One more would need 65536 bytes a line,
    // which the 16-bit field at 66 can't hold.
    picfix::Put16(bytes, 8, 0xFFFE);
    auto image = Over(bytes);
    ASSERT_EQ(image->Open(), 1);
    EXPECT_EQ(image->frameInfo->width, 65535);
    EXPECT_EQ(image->frameInfo->height, 65536);
    // 65535 * 65536 is 4294901760, more than a signed 32-bit size can hold, so the value stops at
    // INT32_MAX instead of wrapping.
    EXPECT_EQ(image->frameInfo->frameSize, INT32_MAX);
    EXPECT_EQ(image->imageInfo->dataSize, INT32_MAX);
    auto target = Target(16, 16);
    image->SetTarget(target.get());
    EXPECT_EQ(image->Draw(-1000, -7, nullptr), -1);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) ASSERT_EQ(At(*target, x, y), kUntouched);
    image->SetTarget(nullptr);
    image->Close();
    EXPECT_EQ(TakeReports(), Reports{"mImagePCX|File read error"});
}

TEST_F(PcxTest, WithoutATargetAndTheUnsupportedOperations) {
    auto image = Over(MakePcx(4, 4, 8, 1).Bytes());
    EXPECT_EQ(image->Draw(0, 0, nullptr), -1);
    EXPECT_EQ(TakeReports(), Reports{"mImagePCX|Bitmap error"});
    // A single picture has only frame 0; any such seek answers 0 and puts the stream back at the
    // first scan line.
    EXPECT_EQ(image->SeekFrame(3, 0), 0);
    EXPECT_EQ(image->info->position, image->dataOffset);
    image->MatchPalette();
    image->EnableTransparency(1);
    image->SetTransparent(1);
    image->EnableRemap(1);
    image->WriteHeader();
    image->WriteFrame(0, 0, nullptr);
    // One report for each of the six calls above. The earlier bitmap error was already taken and
    // doesn't count here.
    EXPECT_EQ(TakeReports(), Reports(6, "mImagePCX|Not implemented"));
    EXPECT_EQ(image->frameInfo->transparent, 0);
    image->Close();
}

TEST_F(PcxTest, PaletteBlockIsFreedWithTheImageAndItsLackReported) {
    size_t before = TestLiveGlobalBlocks();
    {
        auto image = Over(MakePcx(4, 4, 8, 1).Bytes());
        ASSERT_EQ(image->Open(), 1);
        image->Close();
    }
    // The image is destroyed at the end of the block above, so by now its palette block must have
    // been given back.
    EXPECT_EQ(TestLiveGlobalBlocks(), before);
    auto image = Over(MakePcx(4, 4, 8, 1).Bytes());
    // Set after the image is built and its stream attached, so the allocation that fails is the
    // one made in Open.
    TestFailAllocation(1);
    EXPECT_EQ(image->Open(), 0);
    EXPECT_EQ(TakeReports(), Reports{"mImagePCX|Out of memory"});
    image->Close();
}

// ---- DCX

std::vector<Pcx> ThreePages() {
    // Sizes, layouts and palettes differ from page to page, so anything left over from the page
    // before shows up in the checks.
    Pcx a = MakePcx(6, 4, 8, 1, 1), b = MakePcx(9, 3, 1, 4, 2), c = MakePcx(5, 5, 8, 1, 3);
    b.headerColors = picfix::MakeColors(16, 40);
    return {a, b, c};
}

// Makes its own set of pages. Tests compare the result with a second call of ThreePages, which
// works only while MakePcx gives the same picture for the same arguments.
std::vector<uint8_t> ThreePageDcx() {
    std::vector<std::vector<uint8_t>> pages;
    for (const Pcx& p : ThreePages()) pages.push_back(p.Bytes());
    return picfix::DcxBytes(pages);
}

TEST_F(PcxTest, DcxPagesAreFramesWithTheirOwnSizesAndPalettes) {
    std::vector<Pcx> pages = ThreePages();
    for (bool file : {false, true}) {
        auto image = Over<mImageDCX>(ThreePageDcx(), file);
        ASSERT_EQ(image->Open(), 1);
        EXPECT_EQ(image->pageCount, 3);
        EXPECT_EQ(image->imageInfo->frames, 3);
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(image->SeekFrame(k, 0), k);
            EXPECT_EQ(image->frameInfo->current, k);
            // Opening a lone PCX sets the frame count to 1; selecting a page must leave the count
            // of the whole DCX file in place.
            EXPECT_EQ(image->imageInfo->frames, 3);
            const Pcx& p = pages[size_t(k)];
            EXPECT_EQ(image->frameInfo->width, p.width);
            EXPECT_EQ(image->frameInfo->height, p.height);
            // Page 1 is the 16-colour planar one and takes its colours from the header; pages 0
            // and 2 have the 256-colour palette at their end.
            ExpectColors(image->frameInfo->palette,
                         p.headerColors.size() && k == 1 ? p.headerColors : p.tailPalette, 0,
                         "page " + std::to_string(k));
            auto target = Target(12, 8);
            image->SetTarget(target.get());
            EXPECT_EQ(image->Draw(1, 2, nullptr), 0);
            ExpectPlaced(*target, p, 1, 2, RECT{0, 0, 12, 8}, "page " + std::to_string(k));
            image->SetTarget(nullptr);
        }
        image->Close();
    }
    EXPECT_EQ(TakeReports(), Reports{});
}

TEST_F(PcxTest, DcxSeekFrameOrigins) {
    auto image = Over<mImageDCX>(ThreePageDcx());
    ASSERT_EQ(image->Open(), 1);
    // Origin 0 counts from the first page, 1 from the current one and 2 back from the end. A goal
    // outside 0 to 2 leaves the page as it is: from page 2, a step of -3 would be -1, so the
    // answer stays 2.
    EXPECT_EQ(image->SeekFrame(1, 0), 1);
    EXPECT_EQ(image->SeekFrame(1, 1), 2);
    EXPECT_EQ(image->SeekFrame(5, 0), 2);
    EXPECT_EQ(image->SeekFrame(-3, 1), 2);
    EXPECT_EQ(image->SeekFrame(0, 0), 0);
    EXPECT_EQ(image->SeekFrame(1, 2), 2);
    EXPECT_EQ(image->SeekFrame(0, 2), 2); // 3 - 0 is no page
    image->MatchPalette();
    image->WriteHeader();
    image->WriteFrame(0, 0, nullptr);
    // The class name shows who answered: MatchPalette is handled by the PCX class, the two write
    // calls by the DCX class.
    EXPECT_EQ(TakeReports(), (Reports{"mImagePCX|Not implemented", "mImageDCX|Not implemented",
                                      "mImageDCX|Not implemented"}));
    image->Close();
}

TEST_F(PcxTest, DcxPageTablesThatPointAstray) {
    std::vector<uint8_t> good = ThreePageDcx();
    // Copies the good file and replaces one table entry. The entries follow the 4-byte magic
    // number, so page 1's is at byte 8.
    auto withOffset = [&](int page, uint32_t offset) {
        std::vector<uint8_t> bytes = good;
        picfix::Put32(bytes, 4 + 4 * size_t(page), offset);
        return bytes;
    };
    // Page 1 outside the data, at the table itself, inside page 0's header: refused or a seek
    // error,
    // the page still selected, drawing nothing; the other pages draw.
    for (uint32_t offset : {uint32_t(good.size() + 10), 4u, 0x7FFFFFF0u, 0xFFFFFFF0u, 21u}) {
        for (bool file : {false, true}) {
            auto image = Over<mImageDCX>(withOffset(1, offset), file);
            // Open succeeds because it selects page 0, whose offset is intact; the bad entry
            // matters only once page 1 is selected.
            ASSERT_EQ(image->Open(), 1);
            EXPECT_EQ(image->SeekFrame(1, 0), 1) << offset;
            auto target = Target(12, 8);
            image->SetTarget(target.get());
            EXPECT_EQ(image->Draw(0, 0, nullptr), -1) << offset;
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 12; x++) ASSERT_EQ(At(*target, x, y), kUntouched) << offset;
            // A failed page must leave no lasting error behind: the next seek and draw on the same
            // image work.
            EXPECT_EQ(image->SeekFrame(2, 0), 2);
            EXPECT_EQ(image->Draw(0, 0, nullptr), 0) << offset;
            image->SetTarget(nullptr);
            image->Close();
            for (const std::string& r : TakeReports())
                EXPECT_TRUE(r == "mImagePCX|File type error" ||
                            r.rfind("mFile|File seek error", 0) == 0)
                    << offset << ": " << r;
        }
    }
    // A full table has no terminator: 1024 pages, all the same one.
    std::vector<uint8_t> full(pcx::kDcxTableSize, 0);
    picfix::Put32(full, 0, pcx::kDcxMagic);
    // Each entry points just past the table, where the single page is appended, so all 1024 frames
    // share the same bytes.
    for (int i = 0; i < pcx::kDcxMaxPages; i++)
        picfix::Put32(full, 4 + 4 * size_t(i), uint32_t(pcx::kDcxTableSize));
    std::vector<uint8_t> page = MakePcx(3, 3, 8, 1).Bytes();
    full.insert(full.end(), page.begin(), page.end());
    auto image = Over<mImageDCX>(full);
    ASSERT_EQ(image->Open(), 1);
    EXPECT_EQ(image->imageInfo->frames, 1024);
    EXPECT_EQ(image->SeekFrame(1023, 0), 1023);
    image->Close();
    // A wrong magic number.
    std::vector<uint8_t> wrong = good;
    wrong[0] ^= 1;
    auto bad = Over<mImageDCX>(wrong);
    EXPECT_EQ(bad->Open(), 0);
    auto target = Target(4, 4);
    bad->SetTarget(target.get());
    // Draw answers 0 for a refused DCX file, whereas a refused PCX header gives -1. It does report
    // again, hence the two equal reports expected below.
    EXPECT_EQ(bad->Draw(0, 0, nullptr), 0);
    bad->SetTarget(nullptr);
    bad->Close();
    EXPECT_EQ(TakeReports(), (Reports{"mImageDCX|File type error", "mImageDCX|File type error"}));
}

} // namespace

namespace {

// A sprite opens its picture when it is given it and again when it goes on a stage, after the
// picture has moved the stream: the second Open reads the same header (and, for a DCX file,
// the same page table, selecting page 0 again) and the picture draws the same.
TEST_F(PcxTest, OpeningAgainAfterDrawingReadsTheSameHeader) {
    for (bool file : {false, true}) {
        Pcx p = MakePcx(9, 4, 8, 1, 2);
        auto image = Over(p.Bytes(), file);
        ASSERT_EQ(image->Open(), 1);
        auto target = Target(12, 8);
        image->SetTarget(target.get());
        EXPECT_EQ(image->Draw(0, 0, nullptr), 0);
        for (int again = 0; again < 2; again++) {
            ASSERT_EQ(image->Open(), 1) << file;
            EXPECT_EQ(image->imageInfo->tag, kTagPcx);
            // A fresh bitmap for each round, since pixels from an earlier draw would hide ones
            // that are now missing. It dies with the round, so it is detached before the round
            // ends.
            auto fresh = Target(12, 8);
            image->SetTarget(fresh.get());
            EXPECT_EQ(image->Draw(2, 1, nullptr), 0);
            ExpectPlaced(*fresh, p, 2, 1, RECT{0, 0, 12, 8}, "PCX opened again");
            ExpectColors(image->frameInfo->palette, p.tailPalette, 0, "PCX opened again");
            image->SetTarget(nullptr);
        }
        image->Close();

        std::vector<Pcx> pages = ThreePages();
        auto dcx = Over<mImageDCX>(ThreePageDcx(), file);
        ASSERT_EQ(dcx->Open(), 1);
        // Leaves page 0 first; otherwise the check that Open selects page 0 again would prove
        // nothing.
        EXPECT_EQ(dcx->SeekFrame(2, 0), 2);
        ASSERT_EQ(dcx->Open(), 1) << file;
        EXPECT_EQ(dcx->pageCount, 3);
        EXPECT_EQ(dcx->frameInfo->current, 0);
        auto page0 = Target(12, 8);
        dcx->SetTarget(page0.get());
        EXPECT_EQ(dcx->Draw(1, 2, nullptr), 0);
        ExpectPlaced(*page0, pages[0], 1, 2, RECT{0, 0, 12, 8}, "DCX opened again");
        dcx->SetTarget(nullptr);
        dcx->Close();
    }
    EXPECT_EQ(TakeReports(), Reports{});
}

} // namespace
