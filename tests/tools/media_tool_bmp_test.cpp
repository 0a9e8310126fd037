// What `pyxle-media info` says of the kinds of Windows bitmap, and what it says of the ones the
// reader refuses: status 1 and a line naming the file, what it is and why it is not read.
#include "tests/support/PlatformTest.h"
#include "tests/support/ToolRun.h"
#include "writers/PictureFixtures.h"

#include <string>
#include <vector>

namespace {

using picfix::Bmp;
using picfix::MakeBmp;

// Makes bitmaps in memory, some of them with header fields overwritten, writes each to a temporary
// folder and runs the media tool on it through the shell. One test looks for the expected
// description lines on stdout after status 0; the other expects status 1 and a reason on stderr,
// from both the info and the frames command. Both are driven by tables, so a new kind of bitmap
// needs only a new row.
class MediaToolBmpTest : public PlatformTest {
protected:
    // The command's status, its stdout in `out` and its stderr in `said`.
    int Run(const std::string& command, std::string* out, std::string* said) {
        return Shell(command, dir.path(), out, said);
    }
    const std::string media = ProgramFolder() + "/pyxle-media";
    TempDir dir;
};

TEST_F(MediaToolBmpTest, InfoSaysTheHeaderAndTheLayout) {
    ASSERT_EQ(access(media.c_str(), X_OK), 0) << media;
    Bmp v5 = MakeBmp(5, 3, 8);
    // This field and topDown below must be set before the table is built, since its initialisers
    // call Bytes at once.
    v5.infoSize = bmp::kV5HeaderSize;
    Bmp topDown = MakeBmp(5, 3, 32);
    topDown.topDown = true;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        // Each string is searched for on its own, so neither their order nor the other lines of
        // the output matter. The newline at the end makes sure that nothing more follows on that
        // line.
        std::vector<std::string> lines;
    } cases[] = {
        {"v5",
         v5.Bytes(),
         {"depth 8\n", "header 124 bytes (BITMAPV5HEADER)\n", "compression none\n",
          "rows bottom row first\n"}},
        {"565",
         picfix::MakeMaskedBmp(5, 3, 16, {0xF800, 0x7E0, 0x1F, 0}, bmp::kMaskHeaderSize).Bytes(),
         {"depth 16\n", "header 52 bytes (BITMAPV2INFOHEADER)\n",
          "compression bit fields 5-6-5 (red 0xf800, green 0x07e0, blue 0x001f)\n"}},
        {"plain16",
         MakeBmp(5, 3, 16).Bytes(),
         {"header 40 bytes (BITMAPINFOHEADER)\n",
          "compression none, 5-5-5 (red 0x7c00, green 0x03e0, blue 0x001f)\n"}},
        {"32",
         topDown.Bytes(),
         {"depth 32\n",
          "compression none, 8-8-8 (red 0x00ff0000, green 0x0000ff00, blue 0x000000ff)\n",
          "rows top row first\n"}},
        {"rle8",
         picfix::MakeRunLengthBmp(5, 3, 8).Bytes(),
         {"compression run-length, 8 bits a pixel\n"}},
        {"rle4",
         picfix::MakeRunLengthBmp(5, 3, 4).Bytes(),
         {"depth 4\n", "compression run-length, 4 bits a pixel\n"}},
    };
    for (const auto& c : cases) {
        std::string file = dir.Write(std::string(c.name) + ".bmp", c.bytes), out, said;
        EXPECT_EQ(Run(media + " info " + file, &out, &said), 0) << c.name << "\n" << said;
        for (const std::string& line : c.lines)
            EXPECT_NE(out.find(line), std::string::npos) << c.name << ": " << line << "\n" << out;
    }
}

TEST_F(MediaToolBmpTest, RefusedBitmapsAreNamedWithTheReason) {
    ASSERT_EQ(access(media.c_str(), X_OK), 0) << media;
    // Overwrites bytes of a fresh 4 by 4, 8-bit bitmap in one or two places. The copy does not
    // grow the file, so a patch must fit inside it. Left out, the second patch is empty and
    // changes nothing.
    auto patched = [](size_t at, std::vector<uint8_t> patch, size_t at2 = 0,
                      std::vector<uint8_t> patch2 = {}) {
        std::vector<uint8_t> bytes = MakeBmp(4, 4, 8).Bytes();
        std::copy(patch.begin(), patch.end(), bytes.begin() + long(at));
        std::copy(patch2.begin(), patch2.end(), bytes.begin() + long(at2));
        return bytes;
    };
    // The info header starts here, after the file header. Its size is at h, its bits per pixel in
    // two bytes at h + 14 and its compression in four bytes at h + 16, all little-endian: {12, 0,
    // 0, 0} at h reads as a header of 12 bytes. The JPEG and PNG rows also set the bits per pixel
    // to 0, as the format has it for embedded pictures.
    const size_t h = bmp::kFileHeaderSize;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason; // what stderr says after the file's name
    } cases[] = {
        {"os2", patched(h, {12, 0, 0, 0}),
         "it is an OS/2 bitmap (12-byte header), which the reader does not read; it takes Windows "
         "bitmaps, whose headers are of 40, 52, 56, 108 or 124 bytes"},
        {"jpeg", patched(h + 16, {4, 0, 0, 0}, h + 14, {0, 0}),
         "it is a bitmap file that holds a JPEG picture instead of pixels, which the reader does "
         "not decode"},
        {"png", patched(h + 16, {5, 0, 0, 0}, h + 14, {0, 0}),
         "it is a bitmap file that holds a PNG picture instead of pixels"},
        {"two-bits", patched(h + 14, {2, 0}),
         "it is a bitmap of 2 bits per pixel; the reader takes Windows bitmaps of 1, 4, 8, 16, 24 "
         "and 32 bits per pixel"},
        {"header-20", patched(h, {20, 0, 0, 0}),
         "its header (20 bytes) is none that a Windows bitmap has"},
        {"compression-6", patched(h + 16, {6, 0, 0, 0}), "its compression (number 6) is none"},
        {"not-bm", patched(0, {'P', 'K'}), "it is not a Windows bitmap"},
    };
    for (const auto& c : cases) {
        std::string file = dir.Write(std::string(c.name) + ".bmp", c.bytes), out, said;
        // The reason need only be the start of what the tool says, since more text may follow it,
        // but it must come right after the file's name.
        std::string expected = "pyxle-media: " + file + ": " + c.reason;
        EXPECT_EQ(Run(media + " info " + file, &out, &said), 1) << c.name;
        EXPECT_NE(said.find(expected), std::string::npos) << c.name << "\n" << said;
        // Extracting frames has to refuse the bitmap with the same status and reason as info does.
        EXPECT_EQ(Run(media + " frames --raw " + file + " " + file + ".raw", &out, &said), 1);
        EXPECT_NE(said.find(expected), std::string::npos) << c.name << "\n" << said;
    }
}

} // namespace
