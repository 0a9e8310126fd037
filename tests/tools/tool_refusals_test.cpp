// What pyxle-media and pyxle-play say about files that a reader refuses without a report of its
// own (the AVI reader is silent about missing headers, a video nobody decodes, a movie that ends
// before its frames): status 1 and a line naming the file and the reason on stderr, which says
// what the video is where no decompressor takes it.
#include "tests/support/PlatformTest.h"
#include "tests/support/ToolRun.h"
#include "writers/AviWriter.h"

#include <string>
#include <vector>

namespace {

using avifix::Chunk;
using avifix::Movie;
using avifix::Stream;

Movie OneFrameMovie(uint32_t handler) {
    Movie m = avifix::RunLengthMovie({avifix::MovingBar(8, 6, 0)});
    m.streams[0].handler = handler;
    return m;
}

struct Refused {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason; // what stderr says after the file's name
    bool opens;         // info succeeds: only the frames fail
};

std::vector<Refused> RefusedMovies() {
    // A RIFF "AVI " form without its header list.
    std::vector<uint8_t> headless = {'R', 'I', 'F', 'F', 12,  0,   0, 0, 'A', 'V',
                                     'I', ' ', 'J', 'U', 'N', 'K', 0, 0, 0,   0};
    Movie unknown = OneFrameMovie(FourCC("XVID"));
    unknown.streams[0].format = avifix::VideoFormat(8, 6, FourCC("XVID"));
    // Stream headers that name a compression the format does not hold: drawn as noise if taken.
    Movie indeo = OneFrameMovie(FourCC("cvid"));
    indeo.streams[0].format = avifix::VideoFormat(8, 6, FourCC("IV41"));
    Movie mpeg4 = OneFrameMovie(FourCC("MSVC"));
    mpeg4.streams[0].format = avifix::VideoFormat(8, 6, FourCC("FMP4"));
    Movie cut = OneFrameMovie(FourCC("MRLE"));
    cut.totalFrames = 2; // the second frame's chunk is missing
    // Uncompressed video the reader does not show, and video it shows under a wrong handler.
    std::vector<avifix::DeepPicture> ramp = {avifix::ColorRamp(8, 6, 0)};
    Movie fourBit = OneFrameMovie(0);
    fourBit.streams[0].format = avifix::VideoFormat(8, 6, 0, 16);
    fourBit.streams[0].format[14] = 4;
    Movie masks = avifix::DeepMovie(ramp, avifix::DeepLayout::Rgb565, false);
    for (int k = 0; k < 3; k++)
        avifix::Set32(masks.streams[0].format, 40 + 4 * k, 0xF00u >> (4 * k));
    Movie misnamed = avifix::DeepMovie(ramp, avifix::DeepLayout::Bgr24, true, FourCC("MRLE"));
    Movie otherSize = avifix::DeepMovie(ramp, avifix::DeepLayout::Bgr24, false);
    otherSize.streams[0].format = avifix::DeepVideoFormat(7, 6, avifix::DeepLayout::Bgr24);
    return {
        {"not-a-movie", headless, "not an AVI movie the reader can open", false},
        {"no-decompressor", avifix::Make(unknown),
         "no decompressor here takes its video (compression XVID, 8 bits)", false},
        {"cinepak-over-indeo", avifix::Make(indeo),
         "no decompressor here takes its video (compression IV41, 8 bits)", false},
        {"video1-over-mpeg4", avifix::Make(mpeg4),
         "no decompressor here takes its video (compression FMP4, 8 bits)", false},
        {"frame-missing", avifix::Make(cut), "frame 1 cannot be decoded", true},
        {"four-bit", avifix::Make(fourBit),
         "its video is uncompressed at 4 bits per pixel; the reader shows uncompressed video of "
         "8, 16, 24 and 32 bits",
         false},
        {"masks-444", avifix::Make(masks),
         "its video is 16-bit with the colour masks red 0f00, green 00f0, blue 000f; the reader "
         "shows bit fields of 16 bits, 5-5-5 and 5-6-5",
         false},
        {"deep-under-mrle", avifix::Make(misnamed),
         "its video is uncompressed 24-bit, which the reader shows, but its stream header names "
         "the handler of another compression",
         false},
        {"other-size", avifix::Make(otherSize),
         "its video's format is 7x6 where the movie's header says 8x6", false},
    };
}

class ToolRefusalsTest : public PlatformTest {
protected:
    // The command's status, its stderr in `said`.
    int Run(const std::string& command, std::string* said) {
        const std::string log = dir.path() + "/stderr";
        int status = Shell(command + " >/dev/null", log);
        std::vector<uint8_t> bytes = ReadAll(log);
        said->assign(bytes.begin(), bytes.end());
        return status;
    }
    TempDir dir;
};

TEST_F(ToolRefusalsTest, MediaToolNamesTheFileAndTheReason) {
    const std::string media = ProgramFolder() + "/pyxle-media";
    ASSERT_EQ(access(media.c_str(), X_OK), 0) << media;
    for (const Refused& r : RefusedMovies()) {
        std::string file = dir.Write(std::string(r.name) + ".avi", r.bytes);
        std::string expected = "pyxle-media: " + file + ": " + r.reason;
        std::string said;
        EXPECT_EQ(Run(media + " info " + file, &said), r.opens ? 0 : 1) << r.name << "\n" << said;
        if (!r.opens) {
            EXPECT_NE(said.find(expected), std::string::npos) << r.name << "\n" << said;
        }
        for (const char* frames : {" frames ", " frames --raw "}) {
            std::string out = dir.path() + "/" + r.name + (frames[8] == '-' ? ".raw" : "");
            EXPECT_EQ(Run(media + frames + file + " " + out, &said), 1) << r.name << frames;
            EXPECT_NE(said.find(expected), std::string::npos) << r.name << frames << "\n" << said;
        }
    }
}

TEST_F(ToolRefusalsTest, PlayerNamesTheFileAndTheReason) {
    const std::string play = ProgramFolder() + "/pyxle-play";
    ASSERT_EQ(access(play.c_str(), X_OK), 0) << play;
    for (const Refused& r : RefusedMovies()) {
        if (r.opens) continue; // the player shows what it can and runs on
        std::string file = dir.Write(std::string(r.name) + ".avi", r.bytes);
        std::string said;
        // The file is refused before a window is made: SDL's offscreen driver stands in for a
        // display, and no sound device is opened.
        int status = Run("env -u DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + play +
                             " " + file,
                         &said);
        EXPECT_EQ(status, 1) << r.name << "\n" << said;
        EXPECT_NE(said.find("pyxle-play: " + file + ": " + r.reason), std::string::npos)
            << r.name << "\n"
            << said;
    }
}

} // namespace
