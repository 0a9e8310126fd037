// FLI and FLC files written by our encoder, decoded by `pyxle-media frames --raw` and by
// FFmpeg's flic decoder: the RGB frames must be the same bytes; AVI movies of FFmpeg and of our
// writer, the same bytes where they are 8-bit, close where they are deeper or of another
// compression. Skipped where ffmpeg is not installed.
//
// FFmpeg reads a few streams differently from our reader; the fixtures stay clear of them:
// - COLOR_64: it widens a component by copying its top bits down (63 becomes 255, here 252),
//   so FLI palettes keep every component below 64 (6-bit values below 16), where both agree.
// - DELTA_FLI: it takes a count of 0 as a skip without a value byte; the writer never emits
//   a count of 0.
// - FLI_COPY: it expects rows padded to 4 bytes, so that chunk is only used at widths that
//   are multiples of 4.
// - DELTA_FLC last-pixel opcode: it writes the byte at the end of its own padded row, so the
//   opcode only appears at widths that fill its row alignment (multiples of 64), and the
//   odd-width fixtures keep their last column unchanged (the writer then has no use for it).
#include "platform/vfw.h"
#include "platform/vfw_avcodec.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/ToolRun.h"
#include "writers/AviWriter.h"
#include "writers/FlicFixtures.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using flc::Chunk;
using flc::FlcWriter;
using flc::Kind;
using flc::Picture;
using flicfix::Body;

// FLI palettes kept below 64 in every component (see above).
flc::Palette DarkPalette(int seed) {
    flc::Palette p = flicfix::MakePalette(seed, true);
    for (flc::Rgb& c : p)
        c = {uint8_t(c.red & 0x3C), uint8_t(c.green & 0x3C), uint8_t(c.blue & 0x3C)};
    return p;
}

// The fixture pictures with the last column held at one value.
std::vector<Picture> SteadyLastColumn(std::vector<Picture> frames, int width, int height) {
    for (Picture& p : frames)
        for (int y = 0; y < height; y++) p.pixels[size_t(y) * width + width - 1] = uint8_t(y);
    return frames;
}

std::vector<Picture> DarkAnimation(int width, int height, int n) {
    std::vector<Picture> frames = flicfix::MakeAnimation(width, height, n, true);
    for (size_t k = 0; k < frames.size(); k++) frames[k].palette = DarkPalette(k < 4 ? 0 : 4);
    frames[2].palette[7] = {4, 8, 12}; // a change of a few entries in a later frame
    return frames;
}

// Frame 0 of a hand-made file: the whole palette and the picture as BYTE_RUN.
std::vector<Chunk> FirstFrame(Kind kind, const Picture& p, int width, int height) {
    Chunk colours = kind == Kind::Fli ? Chunk{flc::kColor64, flc::Color64Body(p.palette)}
                                      : Chunk{flc::kColor256, flc::Color256Body(p.palette)};
    return {colours, {flc::kByteRun, flc::ByteRunBody(p.pixels, width, height)}};
}

// FLC at width 128: skip and last-pixel opcodes, word literals and repeats, BLACK, PSTAMP,
// FLI_COPY and a later palette change.
std::vector<uint8_t> FlcOpcodes() {
    const int w = 128, h = 24;
    Picture first{flicfix::MakePixels(w, h, 0), flicfix::MakePalette(1, false)};
    FlcWriter writer(Kind::Flc, w, h, 40);
    writer.AddFrame(FirstFrame(Kind::Flc, first, w, h));
    Body delta;
    delta.u16({3});
    delta.u16({0xFFFE, 0x8000 | 77, 2}).u8({4, 2, 1, 2, 3, 4, 10, 0xFD, 7, 9}); // row 2
    delta.u16({0x8005, 0});                                                     // row 3: last pixel
    delta.u16({0xFFFB, 1}).u8({2, 0xC4}).u16({0x1234});                         // row 9: 60 words
    writer.AddFrame({{flc::kDeltaFlc, delta}});
    flc::Palette changed = first.palette;
    for (int i = 40; i < 60; i++) changed[i] = {uint8_t(i), 200, uint8_t(255 - i)};
    writer.AddFrame({{flc::kColor256, flc::Color256Body(changed, &first.palette)},
                     {flc::kPstamp, Body().u16({1, 2, 3, 4}).fill(20, 9)}});
    writer.AddFrame({{flc::kBlack, {}}});
    writer.AddFrame({{flc::kFliCopy, flc::FliCopyBody(flicfix::MakePixels(w, h, 5), w, h)}});
    return writer.Bytes();
}

// FLI at width 40: FLI_COPY, BLACK, then DELTA_FLI back from black.
std::vector<uint8_t> FliChunks() {
    const int w = 40, h = 18;
    Picture first{flicfix::MakePixels(w, h, 1), DarkPalette(2)};
    std::vector<uint8_t> copy = flicfix::MakePixels(w, h, 3), black(size_t(w) * h, 0);
    FlcWriter writer(Kind::Fli, w, h, 5);
    writer.AddFrame(FirstFrame(Kind::Fli, first, w, h));
    writer.AddFrame({{flc::kFliCopy, flc::FliCopyBody(copy, w, h)}});
    writer.AddFrame({{flc::kBlack, {}}, {flc::kPstamp, Body().fill(12, 1)}});
    writer.AddFrame({{flc::kDeltaFli, flc::DeltaFliBody(black, copy, w, h)}});
    return writer.Bytes();
}

struct Fixture {
    const char* name;
    std::vector<uint8_t> bytes;
    int frames, width, height;
};

std::vector<Fixture> Fixtures() {
    auto flc = [](int w, int h, std::vector<Picture> frames) {
        return WriteAnimation(Kind::Flc, w, h, 60, frames);
    };
    auto fli = [](int w, int h, int n) {
        return WriteAnimation(Kind::Fli, w, h, 5, DarkAnimation(w, h, n));
    };
    return {
        {"flc-64x48", flc(64, 48, flicfix::MakeAnimation(64, 48, 6, false)), 6, 64, 48},
        {"flc-37x23",
         flc(37, 23, SteadyLastColumn(flicfix::MakeAnimation(37, 23, 6, false), 37, 23)), 6, 37,
         23},
        {"flc-320x200", flc(320, 200, flicfix::MakeAnimation(320, 200, 4, false)), 4, 320, 200},
        {"flc-opcodes", FlcOpcodes(), 5, 128, 24},
        {"fli-33x21", fli(33, 21, 6), 6, 33, 21},
        {"fli-300x40", fli(300, 40, 5), 5, 300, 40},
        {"fli-chunks", FliChunks(), 4, 40, 18},
        // Frames whose size holds bytes after their last chunk.
        {"flc-padded",
         flicfix::PadFrames(
             flc(31, 17, SteadyLastColumn(flicfix::MakeAnimation(31, 17, 5, false), 31, 17)), 7,
             0xF1),
         5, 31, 17},
    };
}

class FfmpegCompareTest : public PlatformTest {};

TEST_F(FfmpegCompareTest, RawFramesMatchFfmpegsDecoder) {
    if (Shell("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string media = ProgramFolder() + "/pyxle-media";
    ASSERT_EQ(access(media.c_str(), X_OK), 0) << media;
    TempDir dir;
    for (const Fixture& f : Fixtures()) {
        std::string file = dir.Write(std::string(f.name) + ".flc", f.bytes);
        std::string ours = dir.path() + "/" + f.name + ".ours",
                    theirs = dir.path() + "/" + f.name + ".ffmpeg";
        ASSERT_EQ(Shell(media + " frames --raw " + file + " " + ours), 0) << f.name;
        ASSERT_EQ(Shell("ffmpeg -nostdin -loglevel error -y -i " + file +
                        " -fps_mode passthrough -frames:v " + std::to_string(f.frames) +
                        " -f rawvideo -pix_fmt rgb24 " + theirs),
                  0)
            << f.name;
        std::vector<uint8_t> a = ReadAll(ours), b = ReadAll(theirs);
        size_t frameBytes = size_t(f.width) * f.height * 3;
        ASSERT_EQ(a.size(), frameBytes * f.frames) << f.name;
        ASSERT_EQ(b.size(), a.size()) << f.name;
        size_t at = 0;
        while (at < a.size() && a[at] == b[at]) at++;
        EXPECT_EQ(at, a.size()) << f.name << ": first difference in frame " << at / frameBytes
                                << " at x " << at % frameBytes / 3 % f.width << ", y "
                                << at % frameBytes / 3 / f.width;
    }
}

// Our raw RGB frames of `file` and FFmpeg's: the same bytes, `frames` frames of width by height.
void ExpectSameFrames(const std::string& file, const std::string& name, int frames, int width,
                      int height) {
    const std::string media = ProgramFolder() + "/pyxle-media";
    std::string ours = file + ".ours", theirs = file + ".ffmpeg";
    ASSERT_EQ(Shell(media + " frames --raw " + file + " " + ours), 0) << name;
    ASSERT_EQ(Shell("ffmpeg -nostdin -loglevel error -y -i " + file +
                    " -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt rgb24 " + theirs),
              0)
        << name;
    std::vector<uint8_t> a = ReadAll(ours), b = ReadAll(theirs);
    size_t frameBytes = size_t(width) * height * 3;
    ASSERT_EQ(a.size(), frameBytes * frames) << name;
    ASSERT_EQ(b.size(), a.size()) << name;
    size_t at = 0;
    while (at < a.size() && a[at] == b[at]) at++;
    EXPECT_EQ(at, a.size()) << name << ": first difference in frame " << at / frameBytes << " at x "
                            << at % frameBytes / 3 % width << ", y " << at % frameBytes / 3 / width;
}

// The file without its index: the "idx1" chunk cut off, the RIFF size and the flag mended.
void DropIndex(const std::string& path) {
    std::vector<uint8_t> bytes = ReadAll(path);
    for (size_t at = bytes.size() >= 8 ? bytes.size() - 8 : 0; at > 12; at--) {
        if (GetU32(bytes.data() + at) != avi::kIndex) continue;
        if (at + 8 + GetU32(bytes.data() + at + 4) != bytes.size()) continue;
        bytes.resize(at);
        avifix::Set32(bytes, 4, uint32_t(bytes.size() - 8));
        // The main header's flags: "avih" and its size stand before its fields.
        for (size_t h = 12; h + 8 + avi::kMainHeaderSize <= bytes.size(); h++) {
            if (GetU32(bytes.data() + h) != avi::kMainHeader) continue;
            size_t flags = h + 8 + avi::kFlagsAt;
            avifix::Set32(bytes, flags, GetU32(bytes.data() + flags) & ~avi::kHasIndex);
            break;
        }
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return;
    }
    ADD_FAILURE() << path << ": no index at the end";
}

// AVI files made by FFmpeg (8-bit palette pictures, top-down rows, with and without palette
// changes, sound and index) and run-length files of our own writer, which FFmpeg decodes.
TEST_F(FfmpegCompareTest, AviFramesMatchFfmpegsDecoder) {
    if (Shell("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    struct Made {
        const char* name;
        const char* size;
        bool newPalettes, sound, index;
        int width, height;
    };
    for (const Made& m :
         {Made{"pal8-64x48", "64x48", false, false, true, 64, 48},
          Made{"pal8-37x23-changes-sound", "37x23", true, true, true, 37, 23},
          Made{"pal8-50x30-sound-no-index", "50x30", false, true, false, 50, 30},
          Made{"pal8-31x17-changes-no-index", "31x17", true, false, false, 31, 17}}) {
        std::string file = dir.path() + "/" + m.name + ".avi";
        std::string source =
            std::string("-f lavfi -i testsrc=size=") + m.size + ":rate=10:duration=1.2";
        if (m.sound) source += " -f lavfi -i sine=frequency=440:sample_rate=22050:duration=1.2";
        std::string filter = std::string("split[a][b];[b]palettegen=max_colors=200") +
                             (m.newPalettes ? ":stats_mode=single[p];[a][p]paletteuse=new=1"
                                            : "[p];[a][p]paletteuse");
        ASSERT_EQ(Shell("ffmpeg -nostdin -loglevel error -y " + source + " -vf \"" + filter +
                        "\" -c:v rawvideo -pix_fmt pal8" + (m.sound ? " -c:a pcm_s16le" : "") +
                        " " + file),
                  0)
            << m.name;
        if (!m.index) DropIndex(file);
        if (m.newPalettes) {
            std::vector<uint8_t> bytes = ReadAll(file);
            std::string text(bytes.begin(), bytes.end());
            EXPECT_NE(text.find("00pc"), std::string::npos) << m.name << ": no palette changes";
        }
        ExpectSameFrames(file, m.name, 12, m.width, m.height);
    }

    // Run-length movies: key frames and delta frames, odd and even widths.
    for (int32_t width : {40, 33}) {
        std::vector<rle8::Picture> pictures;
        for (int k = 0; k < 8; k++) pictures.push_back(avifix::MovingBar(width, 21, k));
        for (bool withIndex : {true, false}) {
            avifix::Movie movie = avifix::RunLengthMovie(pictures, 4);
            movie.index = withIndex;
            std::string name = "mrle-" + std::to_string(width) + (withIndex ? "" : "-no-index");
            std::string file = dir.Write(name + ".avi", avifix::Make(movie));
            ExpectSameFrames(file, name, 8, width, 21);
        }
    }
}

// Our raw RGB frames of `file` and FFmpeg's: `frames` frames of width by height, within a mean
// of `limit` per channel.
void ExpectCloseFrames(const std::string& file, const std::string& name, int frames, int width,
                       int height, double limit) {
    const std::string media = ProgramFolder() + "/pyxle-media";
    std::string ours = file + ".ours", theirs = file + ".ffmpeg";
    ASSERT_EQ(Shell(media + " frames --raw " + file + " " + ours), 0) << name;
    ASSERT_EQ(Shell("ffmpeg -nostdin -loglevel error -y -i " + file +
                    " -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt rgb24 " + theirs),
              0)
        << name;
    std::vector<uint8_t> a = ReadAll(ours), b = ReadAll(theirs);
    ASSERT_EQ(a.size(), size_t(width) * height * 3 * frames) << name;
    ASSERT_EQ(b.size(), a.size()) << name;
    uint64_t error = 0;
    for (size_t i = 0; i < a.size(); i++) error += uint64_t(std::abs(a[i] - b[i]));
    EXPECT_LT(double(error) / double(a.size()), limit) << name; // mean per channel
}

// Uncompressed 24-bit and 5-5-5 movies made by FFmpeg (rows top-down, or bottom-up), with and
// without sound and index, and deep movies of our own writer (5-6-5 bit fields, 32-bit),
// at odd sizes: reduced to the frame's 8-bit colours, every frame is there and comes within a
// mean of 24 per channel of FFmpeg's own decoding.
TEST_F(FfmpegCompareTest, DeepUncompressedAviFramesComeCloseToFfmpegsDecoder) {
    if (Shell("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    struct Made {
        const char* name;
        const char* source;
        const char* pixels;
        bool sound, index, bottomUp;
        int width, height;
    };
    for (const Made& m :
         {Made{"bgr24-37x23", "testsrc", "bgr24", false, true, false, 37, 23},
          Made{"rgb555-37x23-bottom-up", "testsrc", "rgb555le", false, true, true, 37, 23},
          Made{"bgr24-64x40-sound", "testsrc2", "bgr24", true, true, false, 64, 40},
          Made{"bgr24-33x17-bottom-up", "smptebars", "bgr24", false, true, true, 33, 17},
          Made{"rgb555-33x17-no-index", "smptebars", "rgb555le", false, false, false, 33, 17}}) {
        std::string file = dir.path() + "/" + m.name + ".avi";
        std::string source = std::string("-f lavfi -i ") + m.source +
                             "=size=" + std::to_string(m.width) + "x" + std::to_string(m.height) +
                             ":rate=10:duration=1.2";
        if (m.sound) source += " -f lavfi -i sine=frequency=440:sample_rate=22050:duration=1.2";
        ASSERT_EQ(Shell("ffmpeg -nostdin -loglevel error -y " + source +
                        " -c:v rawvideo -pix_fmt " + m.pixels + (m.sound ? " -c:a pcm_s16le" : "") +
                        " " + file),
                  0)
            << m.name;
        if (!m.index) DropIndex(file);
        ExpectCloseFrames(file, m.name, 12, m.width, m.height, 24.0);
    }

    using avifix::DeepLayout;
    struct Written {
        const char* name;
        DeepLayout layout;
        bool topDown;
        uint32_t handler;
    };
    std::vector<avifix::DeepPicture> pictures;
    for (int k = 0; k < 5; k++) pictures.push_back(avifix::ColorRamp(35, 19, k));
    for (const Written& w : {Written{"ours-bgr24", DeepLayout::Bgr24, false, FourCC("DIB ")},
                             Written{"ours-rgb555", DeepLayout::Rgb555, false, 0},
                             Written{"ours-rgb565", DeepLayout::Rgb565, false, 0},
                             Written{"ours-bgrx32-top-down", DeepLayout::Bgrx32, true, 0}}) {
        std::string file =
            dir.Write(std::string(w.name) + ".avi",
                      avifix::Make(avifix::DeepMovie(pictures, w.layout, w.topDown, w.handler)));
        ExpectCloseFrames(file, w.name, 5, 35, 19, 24.0);
    }
}

// Cinepak and Microsoft Video 1 movies made by FFmpeg, decoded through libavcodec behind the
// video compression manager and reduced to the frame bitmap's 8-bit palette: every frame is
// there and close to FFmpeg's own decoding. Skipped where the build left that decoder out.
TEST_F(FfmpegCompareTest, OtherCompressionsComeCloseToFfmpegsDecoder) {
    if (Shell("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "ffmpeg is not installed";
#ifdef PYXLE_HAVE_AVCODEC
    UseAvcodecDecompressor(); // as pyxle-media does at start
#endif
    HIC probe = ICOpen(ICTYPE_VIDEO, mmioFOURCC('c', 'v', 'i', 'd'), ICMODE_FASTDECOMPRESS);
    if (!probe) GTEST_SKIP() << "built without libavcodec";
    ICClose(probe);
    TempDir dir;
    const std::string media = ProgramFolder() + "/pyxle-media";
    for (const char* codec : {"cinepak", "msvideo1"}) {
        std::string file = dir.path() + "/" + codec + ".avi";
        ASSERT_EQ(Shell(std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                    "testsrc=size=64x48:rate=10:duration=0.6 -c:v ") +
                        codec + " " + file),
                  0);
        ASSERT_EQ(Shell(media + " frames --raw " + file + " " + file + ".ours"), 0) << codec;
        ASSERT_EQ(Shell("ffmpeg -nostdin -loglevel error -y -i " + file +
                        " -fps_mode passthrough -f rawvideo -pix_fmt rgb24 " + file + ".ffmpeg"),
                  0);
        std::vector<uint8_t> a = ReadAll(file + ".ours"), b = ReadAll(file + ".ffmpeg");
        ASSERT_EQ(a.size(), size_t(64 * 48 * 3 * 6)) << codec;
        ASSERT_EQ(b.size(), a.size()) << codec;
        uint64_t error = 0;
        for (size_t i = 0; i < a.size(); i++) error += uint64_t(std::abs(a[i] - b[i]));
        EXPECT_LT(double(error) / double(a.size()), 12.0) << codec; // mean per component
    }
}

} // namespace
