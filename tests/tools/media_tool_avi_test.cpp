// What `pyxle-media` says of an AVI movie's video: how it is stored, on the info line "video",
// and a frame shorter than its picture as a warning, the frames still written.
#include "tests/support/PlatformTest.h"
#include "tests/support/ToolRun.h"
#include "writers/AviWriter.h"

#include <string>
#include <vector>

namespace {

using avifix::DeepLayout;
using avifix::Movie;

// Builds small AVI movies in memory, writes them to a temporary folder and runs the media tool on
// them through the shell, then checks its status and the text it printed. Deep makes the
// uncompressed movies, and Run hands both output streams back to the test. Each test first asserts
// that the tool can be executed, so a missing program stops it at once.
class MediaToolAviTest : public PlatformTest {
protected:
    // The command's status, its stdout in `out` and its stderr in `said`.
    int Run(const std::string& command, std::string* out, std::string* said) {
        return Shell(command, dir.path(), out, said);
    }
    static Movie Deep(DeepLayout layout, bool topDown) {
        std::vector<avifix::DeepPicture> pictures;
        // A row of 7 pixels takes 21 bytes at 24 bits and 14 at 16, so stored rows need padding to
        // a multiple of four.
        for (int k = 0; k < 3; k++) pictures.push_back(avifix::ColorRamp(7, 5, k));
        return avifix::DeepMovie(pictures, layout, topDown);
    }
    const std::string media = ProgramFolder() + "/pyxle-media";
    TempDir dir;
};

TEST_F(MediaToolAviTest, InfoSaysHowTheVideoIsStored) {
    ASSERT_EQ(access(media.c_str(), X_OK), 0) << media;
    const struct {
        const char* name;
        Movie movie;
        const char* line;
    } cases[] = {
        {"bgr24", Deep(DeepLayout::Bgr24, false),
         "video uncompressed 24-bit, bottom-up, reduced to 256 colours\n"},
        {"rgb565", Deep(DeepLayout::Rgb565, true),
         "video uncompressed 16-bit bit fields, top-down, reduced to 256 colours\n"},
        {"mrle", avifix::RunLengthMovie({avifix::MovingBar(8, 6, 0)}), "video run-length 8-bit\n"},
    };
    for (const auto& c : cases) {
        std::string file = dir.Write(std::string(c.name) + ".avi", avifix::Make(c.movie)), out,
                    said;
        EXPECT_EQ(Run(media + " info " + file, &out, &said), 0) << c.name << "\n" << said;
        // The depth is 8 for the 24-bit and 16-bit movies too, because their pictures are reduced
        // to 256 colours.
        EXPECT_NE(out.find("depth 8\n"), std::string::npos) << c.name << "\n" << out;
        EXPECT_NE(out.find(c.line), std::string::npos) << c.name << "\n" << out;
    }
}

TEST_F(MediaToolAviTest, AShortFrameIsToldOnceAndTheFramesWritten) {
    ASSERT_EQ(access(media.c_str(), X_OK), 0) << media;
    Movie m = Deep(DeepLayout::Bgr24, false);
    // A whole frame is 5 rows of 24 bytes, 120 in all, so 30 bytes end inside the second row. Two
    // frames are cut so that the exact comparison of stderr shows the warning is not repeated.
    m.chunks[1].data.resize(30);
    m.chunks[2].data.resize(30);
    std::string file = dir.Write("short.avi", avifix::Make(m)), out, said;
    const std::string raw = dir.path() + "/short.raw";
    EXPECT_EQ(Run(media + " frames --raw " + file + " " + raw, &out, &said), 0) << said;
    EXPECT_EQ(said, "pyxle-media: " + file +
                        ": warning: File read error:a frame is shorter than its picture\n");
    // Short frames count in full: 7 x 5 pixels of 3 bytes, over 3 frames, make 315 bytes.
    EXPECT_EQ(ReadAll(raw).size(), size_t(7 * 5 * 3 * 3));
}

} // namespace
