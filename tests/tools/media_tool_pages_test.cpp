// pyxle-media over DCX files whose pages differ: every page is a frame of its own size, as a
// PNG file and in the raw output one after another, and info says how the pages differ.
#include "tests/support/PlatformTest.h"
#include "tests/support/ToolRun.h"
#include "writers/PictureFixtures.h"

#include <string>
#include <vector>

namespace {

using picfix::Pcx;

// Pages of 8 bits, each with its own palette.
std::vector<Pcx> PagesOfSizes() {
    // The largest page is in the middle, so a tool that kept the size of the first or the last
    // page for all of them would fail.
    return {picfix::MakePcx(37, 23, 8, 1, 1), picfix::MakePcx(64, 40, 8, 1, 2),
            picfix::MakePcx(20, 10, 8, 1, 3)};
}

std::vector<uint8_t> Dcx(const std::vector<Pcx>& pages) {
    std::vector<std::vector<uint8_t>> bytes;
    for (const Pcx& p : pages) bytes.push_back(p.Bytes());
    return picfix::DcxBytes(bytes);
}

// The page's pixels as packed RGB, top row first.
std::vector<uint8_t> Rgb(const Pcx& page) {
    std::vector<uint8_t> out;
    for (uint32_t v : page.values) {
        // Each value is an index into the page's own 256-colour palette, so this suits only the
        // 8-bit pages. The 37 by 23 page gives 851 pixels and 2553 bytes.
        const picfix::Rgb& c = page.tailPalette[v];
        out.insert(out.end(), {c.red, c.green, c.blue});
    }
    return out;
}

class MediaToolPagesTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        media = ProgramFolder() + "/pyxle-media";
        // A fatal failure in SetUp keeps the test's body from running, so the tests need no check
        // of their own.
        ASSERT_EQ(access(media.c_str(), X_OK), 0) << media;
    }
    // The command's status; its stdout in `said`.
    int Run(const std::string& command, std::string* said) {
        const std::string out = dir.path() + "/stdout";
        // The redirection empties the file first, so each run leaves only its own output. stderr
        // is not captured.
        int status = Shell(command + " >" + out);
        std::vector<uint8_t> bytes = ReadAll(out);
        said->assign(bytes.begin(), bytes.end());
        return status;
    }
    std::string media;
    TempDir dir;
};

TEST_F(MediaToolPagesTest, InfoSaysHowThePagesDiffer) {
    // One bit in each of four planes, which info reports as depth 4.
    Pcx planar = picfix::MakePcx(9, 3, 1, 4, 2);
    struct Case {
        const char* name;
        std::vector<Pcx> pages;
        const char* info;
    } cases[] = {
        {"sizes.dcx", PagesOfSizes(),
         "format DCX\nsize 37x23, 64x40, 20x10 (pages differ in size)\nframes 3\ndelay 0 ms\n"
         "depth 8\n"},
        {"depths.dcx",
         {picfix::MakePcx(9, 3, 8, 1, 1), planar},
         "format DCX\nsize 9x3\nframes 2\ndelay 0 ms\ndepth 8, 4 (pages differ in depth)\n"},
        {"alike.dcx", {planar, planar}, "format DCX\nsize 9x3\nframes 2\ndelay 0 ms\ndepth 4\n"},
    };
    for (const Case& c : cases) {
        std::string said;
        EXPECT_EQ(Run(media + " info " + dir.Write(c.name, Dcx(c.pages)), &said), 0) << c.name;
        // The whole output is compared, so an added, missing or reordered line fails. A size or
        // depth that all the pages share is given once; otherwise the pages' values are listed in
        // page order.
        EXPECT_EQ(said, c.info) << c.name;
    }
}

TEST_F(MediaToolPagesTest, PngFramesAreEachAtTheirPagesSize) {
    std::string file = dir.Write("pages.dcx", Dcx(PagesOfSizes()));
    std::string said;
    ASSERT_EQ(Run(media + " frames " + file + " " + dir.path() + "/png", &said), 0);
    int k = 0;
    for (const Pcx& page : PagesOfSizes()) {
        // The fixed "00" gives the three-digit number only while there are at most ten pages.
        std::string name = dir.path() + "/png/frame-00" + std::to_string(k++) + ".png";
        std::vector<uint8_t> png = ReadAll(name);
        // Reading the height touches bytes 20 to 23, so a shorter file must stop the test here.
        ASSERT_GE(png.size(), 24u) << name;
        // The IHDR chunk: width and height, big-endian, at 16 and 20.
        auto at = [&](size_t i) {
            // The casts come before the shifts because a byte of 128 or more, promoted to int,
            // would overflow when shifted by 24. The bytes 0, 0, 0, 37 give 37.
            return uint32_t(png[i]) << 24 | uint32_t(png[i + 1]) << 16 | uint32_t(png[i + 2]) << 8 |
                   png[i + 3];
        };
        EXPECT_EQ(at(16), uint32_t(page.width)) << name;
        EXPECT_EQ(at(20), uint32_t(page.height)) << name;
    }
    // Three pages are frames 000 to 002, so a file numbered 003 would be a frame too many.
    EXPECT_NE(access((dir.path() + "/png/frame-003.png").c_str(), F_OK), 0);
}

TEST_F(MediaToolPagesTest, RawFramesFollowOneAnotherEachAtItsSize) {
    std::string file = dir.Write("pages.dcx", Dcx(PagesOfSizes()));
    std::string out = dir.path() + "/pages.raw", said;
    ASSERT_EQ(Run(media + " frames --raw " + file + " " + out, &said), 0);
    std::vector<uint8_t> expected;
    for (const Pcx& page : PagesOfSizes()) {
        std::vector<uint8_t> rgb = Rgb(page);
        expected.insert(expected.end(), rgb.begin(), rgb.end());
    }
    std::vector<uint8_t> raw = ReadAll(out);
    // 851, 2560 and 200 pixels of 3 bytes make 10833 bytes, with no header or padding between the
    // pages.
    ASSERT_EQ(raw.size(), size_t((37 * 23 + 64 * 40 + 20 * 10) * 3));
    EXPECT_TRUE(raw == expected);
}

} // namespace
