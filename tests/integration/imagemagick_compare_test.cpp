// BMP, PCX and DCX files written by ImageMagick, and planar PCX and run-length BMP files of our
// own writer (which ImageMagick cannot write), decoded by `pyxle-media frames --raw` and by
// ImageMagick (or FFmpeg, named below): the RGB pixels must be the same bytes for every
// paletted picture. Pictures deeper than 8 bits are reduced to the default palette by the
// engine; their colour error must stay within bounds, and is printed. Skipped where
// ImageMagick is not installed.
#include "tests/support/PlatformTest.h"
#include "tests/support/ToolRun.h"
#include "writers/PictureFixtures.h"
#include "writers/Rle8Writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Case {
    std::string name; // the file's name, its extension choosing the reader
    std::string make; // ImageMagick's arguments that write it, or "" for `bytes`
    std::vector<uint8_t> bytes;
    int width, height, frames, depth; // depth: what `pyxle-media info` must find
    bool byFfmpeg = false;            // decoded by FFmpeg instead (see the monochrome PCX)
};

// A picture with smooth areas and detail, the same for a given seed.
std::string Source(int width, int height, int seed) {
    return "-seed " + std::to_string(seed) + " -size " + std::to_string(width) + "x" +
           std::to_string(height) + " plasma:fractal ";
}

std::string PaletteBmp(int w, int h, int colors, int seed) {
    return Source(w, h, seed) + "-type Palette -colors " + std::to_string(colors) +
           " -compress None BMP3:";
}

// An 8-bit run-length picture whose codes move right and up over the stretches it shares
// with another picture (rows and parts of rows), where nothing is drawn. The moves stop short
// of each row's end, since FFmpeg takes a move to the end of a row as one past the picture.
picfix::Bmp RunLengthWithMoves(int width, int height) {
    picfix::Bmp b = picfix::MakeRunLengthBmp(width, height, 8, 4);
    b.colors = picfix::MakeColors(256, 9);
    rle8::Picture picture, other;
    for (int y = 0; y < height; y++) {
        std::vector<uint8_t> row, shared;
        for (int x = 0; x < width; x++) {
            uint8_t v = uint8_t(b.values[size_t(y) * width + x]);
            row.push_back(v);
            bool same = y % 4 == 2 || (x >= y % 5 + 2 && x < y % 5 + 14 && x < width - 1);
            shared.push_back(same ? v : uint8_t(v + 1));
        }
        picture.push_back(row);
        other.push_back(shared);
    }
    b.codes = rle8::Encode(picture, &other);
    return b;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    // BMP at 1, 4, 8 and 24 bits, at widths that need each kind of row padding.
    // (ImageMagick takes the depth from the colours a picture has: the 8-bit ones are large
    // enough to have more than 16.)
    for (int w : {1, 5, 37, 64}) {
        std::string size = std::to_string(w);
        cases.push_back({"bmp1-" + size + ".bmp", PaletteBmp(w, 30, 2, w), {}, w, 30, 1, 1});
        cases.push_back({"bmp4-" + size + ".bmp", PaletteBmp(w, 30, 16, w), {}, w, 30, 1, 4});
        if (w > 1)
            cases.push_back({"bmp8-" + size + ".bmp", PaletteBmp(w, 30, 200, w), {}, w, 30, 1, 8});
        cases.push_back({"bmp24-" + size + ".bmp",
                         Source(w, 30, w) + "-type TrueColor -compress None BMP3:",
                         {},
                         w,
                         30,
                         1,
                         24});
    }
    cases.push_back({"bmp8-320x200.bmp", PaletteBmp(320, 200, 256, 3), {}, 320, 200, 1, 8});
    // PCX: 8 bits with the 256-colour palette, 24 bits in three planes.
    for (int w : {3, 37, 320}) {
        std::string size = std::to_string(w);
        cases.push_back({"pcx8-" + size + ".pcx",
                         Source(w, 13, w) + "-type Palette -colors 230 PCX:",
                         {},
                         w,
                         13,
                         1,
                         8});
        cases.push_back({"pcx24-" + size + ".pcx",
                         Source(w, 13, w) + "-type TrueColor PCX:",
                         {},
                         w,
                         13,
                         1,
                         24});
    }
    // A DCX of three pages, each with its own palette.
    cases.push_back({"pages.dcx",
                     "\\( " + Source(41, 17, 1) + "-type Palette -colors 100 \\) \\( " +
                         Source(41, 17, 2) + "-type Palette -colors 180 \\) \\( " +
                         Source(41, 17, 3) + "-type Palette -colors 40 \\) DCX:",
                     {},
                     41,
                     17,
                     3,
                     8});
    // Planar PCX of our own writer: 1 bit in 4 planes (16 colours), 4 bits in 1 plane, and a
    // monochrome picture whose header leaves both colours 0, black and white for us and for
    // FFmpeg (ImageMagick shows such pictures inverted, and one with other header colours
    // black and white as well).
    cases.push_back({"planar1x4.pcx", "", picfix::MakePcx(45, 7, 1, 4, 6).Bytes(), 45, 7, 1, 4});
    cases.push_back({"packed4.pcx", "", picfix::MakePcx(45, 7, 4, 1, 7).Bytes(), 45, 7, 1, 4});
    picfix::Pcx mono = picfix::MakePcx(45, 7, 1, 1, 5);
    mono.headerColors.assign(16, {0, 0, 0});
    cases.push_back({"mono.pcx", "", mono.Bytes(), 45, 7, 1, 1, true});
    // BMP as ImageMagick writes it by default (the 124-byte header; 8-bit pictures run-length
    // coded, 32-bit ones and the 16-bit subtypes with bit fields, alpha beside the colours) and
    // with the 40-byte header (BMP3: 32 bits without bit fields, run-length pictures), and
    // run-length files of our own writer at 4 bits (which ImageMagick does not write) and at 8
    // with moves over what a picture shares with another: all decoded by FFmpeg.
    const std::string alpha = "-alpha set -channel A -fx \"(i+j)/(w+h)\" +channel ";
    for (int w : {5, 37, 64}) {
        const std::string size = std::to_string(w);
        auto add = [&](const std::string& name, const std::string& make, int depth) {
            cases.push_back({name + "-" + size + ".bmp", make, {}, w, 30, 1, depth, true});
        };
        auto palette = [&](int colors, const std::string& options) {
            return Source(w, 30, w) + "-type Palette -colors " + std::to_string(colors) + " " +
                   options;
        };
        add("v5-1", palette(2, "-compress None BMP:"), 1);
        add("v5-4", palette(16, "-compress None BMP:"), 4);
        add("v5-8", palette(200, "-compress None BMP:"), 8);
        add("v5-rle8", palette(200, "BMP:"), 8);
        add("rle8", palette(150, "-compress RLE BMP3:"), 8);
        add("rle8-16-colours", palette(16, "-compress RLE BMP3:"), 8);
        add("v5-24", Source(w, 30, w) + "-type TrueColor BMP:", 24);
        add("v5-32", Source(w, 30, w) + alpha + "-type TrueColorAlpha BMP:", 32);
        add("rgb-32", Source(w, 30, w) + alpha + "-define bmp3:alpha=true BMP3:", 32);
        add("v5-565", Source(w, 30, w) + "-define bmp:subtype=RGB565 BMP:", 16);
        add("v5-555", Source(w, 30, w) + "-define bmp:subtype=RGB555 BMP:", 16);
        add("v5-1555", Source(w, 30, w) + alpha + "-define bmp:subtype=ARGB1555 BMP:", 16);
        add("v5-4444", Source(w, 30, w) + alpha + "-define bmp:subtype=ARGB4444 BMP:", 16);
        cases.push_back({"ours-rle4-" + size + ".bmp", "",
                         picfix::MakeRunLengthBmp(w, 30, 4, w).Bytes(), w, 30, 1, 4, true});
    }
    cases.push_back(
        {"ours-rle8-moves.bmp", "", RunLengthWithMoves(45, 21).Bytes(), 45, 21, 1, 8, true});
    return cases;
}

struct ColourError {
    int worst = 0;
    double mean = 0;
};

ColourError ErrorOf(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    ColourError e;
    double sum = 0;
    for (size_t i = 0; i < a.size(); i++) {
        int d = std::abs(int(a[i]) - int(b[i]));
        e.worst = std::max(e.worst, d);
        sum += d;
    }
    e.mean = a.empty() ? 0 : sum / double(a.size());
    return e;
}

class ImageMagickCompareTest : public PlatformTest {};

TEST_F(ImageMagickCompareTest, RawFramesMatchImageMagicksDecoder) {
    if (Shell("command -v convert >/dev/null") != 0) GTEST_SKIP() << "ImageMagick is not installed";
    const std::string media = ProgramFolder() + "/pyxle-media";
    ASSERT_EQ(access(media.c_str(), X_OK), 0) << media;
    TempDir dir;
    for (const Case& c : Cases()) {
        std::string file = dir.path() + "/" + c.name;
        if (c.make.empty()) {
            dir.Write(c.name, c.bytes);
        } else {
            ASSERT_EQ(Shell("convert " + c.make + file), 0) << c.name;
        }
        std::string info = dir.path() + "/" + c.name + ".info";
        ASSERT_EQ(Shell(media + " info " + file + " >" + info), 0) << c.name;
        std::vector<uint8_t> said = ReadAll(info);
        std::string text(said.begin(), said.end());
        std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_NE(text.find("size " + size + "\n"), std::string::npos) << c.name << "\n" << text;
        EXPECT_NE(text.find("frames " + std::to_string(c.frames) + "\n"), std::string::npos)
            << c.name << "\n"
            << text;
        EXPECT_NE(text.find("depth " + std::to_string(c.depth) + "\n"), std::string::npos)
            << c.name << "\n"
            << text;

        std::string ours = file + ".ours", theirs = file + ".magick";
        ASSERT_EQ(Shell(media + " frames --raw " + file + " " + ours), 0) << c.name;
        std::string decode = c.byFfmpeg ? "ffmpeg -nostdin -loglevel error -y -i " + file +
                                              " -f rawvideo -pix_fmt rgb24 " + theirs
                                        : "convert " + file + " -depth 8 rgb:" + theirs;
        ASSERT_EQ(Shell(decode), 0) << c.name;
        std::vector<uint8_t> a = ReadAll(ours), b = ReadAll(theirs);
        size_t frameBytes = size_t(c.width) * c.height * 3;
        ASSERT_EQ(a.size(), frameBytes * c.frames) << c.name;
        ASSERT_EQ(b.size(), a.size()) << c.name;
        if (c.depth > 8) {
            ColourError e = ErrorOf(a, b);
            std::printf("%s: colour error against %s, worst %d, mean %.1f per channel\n",
                        c.name.c_str(), c.byFfmpeg ? "FFmpeg" : "ImageMagick", e.worst, e.mean);
            RecordProperty(c.name + "-worst", e.worst);
            EXPECT_LE(e.worst, 96) << c.name;
            EXPECT_LE(e.mean, 24.0) << c.name;
            continue;
        }
        size_t at = 0;
        while (at < a.size() && a[at] == b[at]) at++;
        EXPECT_EQ(at, a.size()) << c.name << ": first difference in frame " << at / frameBytes
                                << " at x " << at % frameBytes / 3 % c.width << ", y "
                                << at % frameBytes / 3 / c.width;
    }
}

} // namespace
