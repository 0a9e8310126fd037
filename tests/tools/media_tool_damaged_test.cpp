// pyxle-media over damaged FLIC files of the kinds that crash or hang decoders: depths other
// than 8, frames cut short, chunk and frame sizes past the end, line counts beyond the
// picture. Every run ends with status 0 or 1 and no sanitizer report (the sanitizer build
// runs its own tool).
#include "base/bytes.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/ToolRun.h"
#include "writers/FlicFixtures.h"

#include <string>
#include <vector>

namespace {

using flc::FlcWriter;
using flc::Kind;
using flicfix::Body;

// Makes one valid FLIC animation, derives damaged copies of it by overwriting or cutting bytes at
// known offsets, and adds a hand-built file with impossible line counts. The test writes each file
// to a temporary folder and runs the tool on it in three ways, reading stderr back after each run.
// A file may be accepted or refused; only the way the program ends is judged.
std::vector<uint8_t> Animation() {
    return flc::WriteAnimation(Kind::Flc, 13, 7, 60, flicfix::MakeAnimation(13, 7, 4, false));
}

// Takes the bytes by value, so the caller's animation stays whole for the next case. The patch
// must lie within the file.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at,
                             std::initializer_list<uint8_t> patch) {
    std::copy(patch.begin(), patch.end(), bytes.begin() + long(at));
    return bytes;
}

// Offset of the second frame: the file header is 128 bytes and the first frame begins with its own
// size. A first frame of 500 bytes puts the second at 628.
size_t Frame1(const std::vector<uint8_t>& bytes) {
    return 128 + GetU32(bytes.data() + 128);
}

struct Damaged {
    const char* name;
    std::vector<uint8_t> bytes;
};

std::vector<Damaged> DamagedFiles() {
    std::vector<uint8_t> a = Animation();
    size_t f1 = Frame1(a);
    FlcWriter lines(Kind::Flc, 4, 4, 40);
    // Claims 1000 changed lines in a picture 4 lines high, but holds data for one.
    lines.AddFrame({{flc::kDeltaFlc, Body().u16({1000}).u16({1}).u8({0, 1, 1, 2})}});
    // Words with the top two bits set skip lines: 0xC000 is -16384 as a signed number, so the two
    // together move 32768 lines down before the packet.
    lines.AddFrame({{flc::kDeltaFlc, Body().u16({3, 0xC000, 0xC000, 1}).u8({0, 1, 1, 2})}});
    // The depth is at byte 12. The cut leaves 30 bytes of the second frame, its 16-byte header and
    // the start of its first chunk, whose size is at f1 + 16. The size 0x7FFFFFFF is the largest
    // signed 32-bit number, so adding an offset to it overflows in such arithmetic.
    return {
        {"depth-16", Patched(a, 12, {16, 0})},
        {"depth-24", Patched(a, 12, {24, 0})},
        {"depth-4", Patched(a, 12, {4, 0})},
        {"frame-cut-short", std::vector<uint8_t>(a.begin(), a.begin() + long(f1 + 30))},
        {"chunk-past-end", Patched(a, f1 + 16, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"frame-past-end", Patched(a, f1, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"lines-beyond-picture", lines.Bytes()},
    };
}

class MediaToolDamagedTest : public PlatformTest {};

TEST_F(MediaToolDamagedTest, DamagedFlicFilesEndCleanly) {
    const std::string media = ProgramFolder() + "/pyxle-media";
    ASSERT_EQ(access(media.c_str(), X_OK), 0) << media;
    TempDir dir;
    const std::string log = dir.path() + "/stderr";
    for (const Damaged& d : DamagedFiles()) {
        std::string file = dir.Write(std::string(d.name) + ".flc", d.bytes);
        const std::string runs[] = {
            media + " info " + file,
            media + " frames " + file + " " + dir.path() + "/" + d.name,
            media + " frames --raw " + file + " " + dir.path() + "/" + d.name + ".raw",
        };
        for (const std::string& run : runs) {
            int status = Shell(run + " >/dev/null", log);
            std::vector<uint8_t> said = ReadAll(log);
            std::string text(said.begin(), said.end());
            EXPECT_TRUE(status == 0 || status == 1) << run << ": status " << status;
            // The status is not enough: AddressSanitizer exits with 1 by default, and undefined
            // behaviour reports, which say "runtime error", may let the program run on.
            EXPECT_EQ(text.find("Sanitizer"), std::string::npos) << run << "\n" << text;
            EXPECT_EQ(text.find("runtime error"), std::string::npos) << run << "\n" << text;
        }
    }
}

} // namespace
