// `pyxle-media info` and `play` on WAV files, run as a user runs them; the sound goes to SDL's
// disk audio driver, and sox (where installed) measures it.
#include "tests/support/PlatformTest.h"
#include "writers/WavFixtures.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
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
                     "duration 1.050 s\nplayable yes\n");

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

// What a sound deeper than 16 bits, of floats, with the extensible header or compressed holds,
// and whether it plays.
TEST_F(SoundToolTest, InfoTellsDepthEncodingHeaderAndWhetherItPlays) {
    struct Case {
        wavfix::Wav wav;
        const char* says;
    };
    wavfix::Wav s24, f32, ext, cut, mulaw, wrongBlock, nine;
    s24.bits = 24;
    s24.dataBytes = 22050 * 3;
    f32.tag = 3;
    f32.bits = 32;
    f32.channels = 2;
    f32.rate = 44100;
    f32.dataBytes = 44100 * 8 / 2;
    ext = wavfix::Extensible(1, 32, 2);
    ext.validBits = 24;
    ext.channelMask = 3;
    cut = wavfix::Extensible(1, 24, 1);
    cut.cbSize = 6;
    mulaw.tag = 7;
    wrongBlock.bits = 24;
    wrongBlock.blockAlign = 4;
    nine = wavfix::Extensible(1, 16, 9);
    for (const Case& c : {
             Case{s24, "encoding PCM\nrate 22050 Hz\nchannels 1\nbits 24\nduration 1.000 s\n"
                       "playable yes (converted to 16 bits)\n"},
             Case{f32, "encoding IEEE float\nrate 44100 Hz\nchannels 2\nbits 32\n"
                       "duration 0.500 s\nplayable yes (converted to 16 bits)\n"},
             Case{ext, "encoding PCM\nheader extensible (24 valid bits, channel mask 0x3)\n"
                       "rate 22050 Hz\nchannels 2\nbits 32\n"},
             Case{ext, "playable yes (converted to 16 bits)\n"},
             Case{cut, "header extensible, cut short\n"},
             Case{cut, "playable no (its extensible header is cut short (6 of its 22 bytes))"},
             Case{mulaw, "encoding mu-law (compressed)\n"},
             Case{mulaw, "playable no (it is compressed as mu-law, which the player does not "
                         "decode)\n"},
             Case{wrongBlock, "playable no (its block size of 4 bytes disagrees with 1 channel "
                              "of 24 bits (3 bytes))\n"},
             Case{nine, "playable no (the sound output does not take 9 channels at 22050 Hz)\n"},
         }) {
        Result r = Shell(media + " info '" + Wav("a.wav", c.wav) + "'");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.says << "\n" << r.out;
    }
}

std::vector<int16_t> ReadS16(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); i++)
        out[i] = int16_t(uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
    return out;
}

// The samples without the runs of silence that an output which ran short of sound put in:
// 64 frames or more of zeros in every channel, which the sounds compared never hold.
std::vector<int16_t> WithoutGaps(const std::vector<int16_t>& s, size_t channels) {
    std::vector<int16_t> out;
    size_t frames = s.size() / channels, run = 0;
    auto silent = [&](size_t f) {
        return std::all_of(s.begin() + long(f * channels), s.begin() + long((f + 1) * channels),
                           [](int16_t v) { return v == 0; });
    };
    for (size_t f = 0; f <= frames; f++) {
        if (f < frames && silent(f)) {
            run++;
            continue;
        }
        if (run > 0 && run < 64)
            out.insert(out.end(), s.begin() + long((f - run) * channels),
                       s.begin() + long(f * channels));
        run = 0;
        if (f < frames)
            out.insert(out.end(), s.begin() + long(f * channels),
                       s.begin() + long((f + 1) * channels));
    }
    return out;
}

// sox's 24-bit, 32-bit and float sounds, with the extensible header and without (wavpcm), and
// FFmpeg's extensible floats, played into SDL's disk output, come out as sox's own conversion
// to 16 bits within one step.
TEST_F(SoundToolTest, DeepAndFloatSoundsPlayAsSoxConvertsThemTo16Bits) {
    if (Shell("command -v sox").status != 0) GTEST_SKIP() << "sox is not installed";
    bool ffmpeg = Shell("command -v ffmpeg").status == 0;
    struct Case {
        std::string make; // the command that writes the sound to $WAV
        int channels;
    };
    auto sox = [](const std::string& options, int channels) {
        return Case{"sox -n -r 8000 -c " + std::to_string(channels) + " " + options +
                        " \"$WAV\" synth 0.2 sine 440 sine 660 vol 0.9",
                    channels};
    };
    std::vector<Case> cases;
    for (const char* type : {"", " -t wavpcm"}) {
        cases.push_back(sox(std::string("-b 24") + type, 1));
        cases.push_back(sox(std::string("-b 32") + type, 2));
        cases.push_back(sox(std::string("-e floating-point -b 32") + type, 2));
    }
    cases.push_back(sox("-b 24", 6));
    cases.push_back(sox("-b 16", 6)); // 16 bits in an extensible header: as they are
    if (ffmpeg)
        cases.push_back(Case{"ffmpeg -v error -f lavfi -i sine=f=440:d=0.2:r=8000 -ac 3 "
                             "-c:a pcm_f32le -y \"$WAV\"",
                             3});
    int n = 0;
    for (const Case& c : cases) {
        std::string base = dir.path() + "/s" + std::to_string(n++);
        std::string wav = base + ".wav", raw = base + ".raw", played = base + ".played";
        ASSERT_EQ(Shell("WAV='" + wav + "'; " + c.make).status, 0) << c.make;
        ASSERT_EQ(Shell("sox '" + wav + "' -b 16 -e signed -t raw '" + raw + "'").status, 0);
        Result r = Shell(Disk(played) + media + " play '" + wav + "'");
        ASSERT_EQ(r.status, 0) << c.make << ": " << r.out;
        std::vector<int16_t> want = ReadS16(raw);
        std::vector<int16_t> got = WithoutGaps(ReadS16(played), size_t(c.channels));
        ASSERT_EQ(want.size(), size_t(1600 * c.channels)) << c.make;
        // Its first frames are silent (sox's dither may make them 1), like the output before
        // it, which takes them in: they are left out.
        while (!want.empty() && std::all_of(want.begin(), want.begin() + c.channels,
                                            [](int16_t v) { return std::abs(v) <= 1; }))
            want.erase(want.begin(), want.begin() + c.channels);
        // The sound starts where sox's first samples are.
        auto near = [&](size_t at, size_t i) { return std::abs(got[at + i] - want[i]) <= 1; };
        size_t at = 0;
        while (at + want.size() <= got.size() && !(near(at, 0) && near(at, 100) && near(at, 1000)))
            at += size_t(c.channels);
        ASSERT_LE(at + want.size(), got.size()) << c.make << ": the sound is not in the output";
        int worst = 0;
        for (size_t i = 0; i < want.size(); i++)
            worst = std::max(worst, std::abs(got[at + i] - want[i]));
        EXPECT_LE(worst, 1) << c.make << ", from sample " << at;
    }
    if (!ffmpeg) GTEST_SKIP() << "ffmpeg is not installed: its extensible floats were left out";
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
    wavfix::Wav adpcm;
    adpcm.tag = 0x11;
    adpcm.bits = 4;
    adpcm.blockAlign = 256;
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
                          Case{"play '" + Wav("w.wav", adpcm) + "'",
                               "cannot play it: it is compressed as IMA ADPCM, which the player "
                               "does not decode"},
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
