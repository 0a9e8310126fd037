// `pyxle-media info` and `play` on WAV files, run as a user runs them; the sound goes to SDL's
// disk audio driver, and sox (where installed) measures it.
#include "tests/support/PlatformTest.h"
#include "writers/WavFixtures.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ProgramFolder() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string out(path, size_t(n));
    return out.substr(0, out.rfind('/'));
}

struct Result {
    int status;
    std::string out;
};

// Runs the shell command; its status and what it printed (stderr too).
Result Shell(const std::string& command) {
    Result r{-1, ""};
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> chunk;
    size_t n;
    while ((n = fread(chunk.data(), 1, chunk.size(), p)) > 0) r.out.append(chunk.data(), n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class SoundToolTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string media = ProgramFolder() + "/pyxle-media";

    std::string Wav(const std::string& name, const wavfix::Wav& w) {
        return dir.Write(name, wavfix::Make(w));
    }
    std::string Disk(const std::string& raw) {
        return "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw + "' ";
    }
};

TEST_F(SoundToolTest, InfoTellsTheFormatAndDuration) {
    wavfix::Wav w;
    w.channels = 2;
    w.bits = 16;
    w.dataBytes = 88200 + 4410; // 1.05 s
    Result r = Shell(media + " info '" + Wav("a.wav", w) + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "format WAV\nencoding PCM\nrate 22050 Hz\nchannels 2\nbits 16\n"
                     "duration 1.050 s\n");

    w.rate = 0;
    std::string bad = Wav("b.wav", w);
    r = Shell(media + " info '" + bad + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("pyxle-media: " + bad + ": File type error"), std::string::npos) << r.out;
}

TEST_F(SoundToolTest, PlaySendsEverySampleToTheSoundAndReturnsAtTheEnd) {
    wavfix::Wav w;
    w.rate = 11025;
    w.dataBytes = 5000; // under half a second, played twice
    std::string raw = dir.path() + "/played.raw";
    Result r = Shell(Disk(raw) + media + " play '" + Wav("a.wav", w) + "' --passes 2");
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream in(raw, std::ios::binary);
    std::vector<uint8_t> played{std::istreambuf_iterator<char>(in), {}};
    std::vector<uint8_t> twice = wavfix::Samples(0, 5000), once = twice;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_NE(std::search(played.begin(), played.end(), twice.begin(), twice.end()), played.end());

    if (Shell("command -v sox").status != 0) GTEST_SKIP() << "sox is not installed";
    // A real tone made by sox comes out as loud as it went in.
    std::string tone = dir.path() + "/tone.wav";
    ASSERT_EQ(Shell("sox -n -r 22050 -c 1 -b 16 '" + tone + "' synth 0.3 sine 440 vol 0.5").status,
              0);
    r = Shell(Disk(raw) + media + " play '" + tone + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    r = Shell("sox -t raw -r 22050 -c 1 -b 16 -e signed -L '" + raw + "' -n stat");
    size_t at = r.out.find("Maximum amplitude:");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_NEAR(std::stod(r.out.substr(at + 18)), 0.5, 0.01) << r.out;
}

// A sound of no samples (as sox writes for an empty one, or one whose samples the file lost)
// plays nothing and says so, without blaming the sound output; endless passes end too.
TEST_F(SoundToolTest, PlayOfAnEmptySoundSaysThereIsNothingToPlay) {
    wavfix::Wav empty;
    empty.dataBytes = 0;
    std::string wav = Wav("empty.wav", empty);
    for (const char* passes : {"", " --passes 0"}) {
        Result r = Shell(Disk(dir.path() + "/x.raw") + "timeout 20 " + media + " play '" + wav +
                         "'" + passes);
        EXPECT_EQ(r.status, 0) << passes << ": " << r.out;
        EXPECT_NE(
            r.out.find("pyxle-media: " + wav + ": the sound holds no samples; nothing played"),
            std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("could not be opened"), std::string::npos) << r.out;
    }
}

// Endless passes play until interrupted: SIGTERM (and so Ctrl-C's SIGINT) ends the program,
// which no display's event queue is there to take as a quit.
TEST_F(SoundToolTest, EndlessPlayEndsAtSigterm) {
    std::string wav = Wav("a.wav", wavfix::Wav{});
    // timeout's status 124: the program ended at its SIGTERM; 137: it had to be killed.
    Result r = Shell(Disk(dir.path() + "/x.raw") + "timeout -k 10 -s TERM 1 " + media +
                     " play --passes 0 '" + wav + "'");
    EXPECT_EQ(r.status, 124) << r.out;
}

TEST_F(SoundToolTest, PlayRefusesWhatItCannotPlayWithAMessage) {
    std::string wav = Wav("a.wav", wavfix::Wav{});
    wavfix::Wav wide;
    wide.bits = 24;
    wavfix::Wav slow; // a rate no sound has
    slow.rate = 1;
    // A format record (PCM, 1 channel, 22050 Hz, 8 bits) and samples without the RIFF form
    // around them, as a movie's sound stream holds them: no file to play.
    std::vector<uint8_t> headerless = {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x22, 0x56, 0, 0, 1, 0, 8, 0};
    headerless.resize(400, 128);
    struct Case {
        std::string args;
        const char* says;
    };
    for (const Case& c : {Case{"play", "play needs a file"},
                          Case{"play --passes -1 '" + wav + "'", "--passes takes"},
                          Case{"play '" + wav + "' --loud", "unknown option --loud"},
                          Case{"play '" + wav + "' '" + wav + "'", "play takes one file"},
                          Case{"play '" + dir.path() + "/none.wav'", "File open error"},
                          Case{"play '" + Wav("w.wav", wide) + "'", "cannot play it"},
                          Case{"play '" + Wav("slow.wav", slow) + "'", "cannot play it"},
                          Case{"play '" + dir.Write("raw.bin", headerless) + "'",
                               "no WAV sound (it needs a RIFF WAVE header)"}}) {
        Result r = Shell(Disk(dir.path() + "/x.raw") + media + " " + c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    }
    Result help = Shell(media + " play --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: pyxle-media play"), std::string::npos) << help.out;
}

} // namespace
