// Wave output through SDL's disk audio driver, which writes what it plays to a file, in real
// time and after some silence: the sound's samples must all be there, byte for byte.
#include "media/mAudioWAV.h"
#include "platform/display.h"
#include "tests/support/PlatformTest.h"
#include "writers/WavFixtures.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

class SdlAudioTest : public PlatformTest {
protected:
    TempDir dir;
    std::string output;

    void SetUp() override {
        PlatformTest::SetUp();
        output = dir.path() + "/played.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        pyxle::platform::UseSoundOutput();
        TestUseRealClock();
    }

    std::vector<uint8_t> Played() {
        std::ifstream in(output, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(SdlAudioTest, TheDiskDriverGetsEverySampleOfTheSound) {
    if (waveOutGetNumDevs() == 0) GTEST_SKIP() << "SDL has no disk audio driver here";
    wavfix::Wav w;
    w.channels = 2;
    w.bits = 16;
    w.dataBytes = 44100; // half a second
    mAudioWAV player;
    ASSERT_EQ(player.OpenFile(dir.Write("sound.wav", wavfix::Make(w)).c_str(), 0), 1);
    ASSERT_EQ(player.Play(0, 1), 1);
    uint32_t start = timeGetTime();
    while (player.state->playing && timeGetTime() - start < 10000) {
        MSG m;
        if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    uint32_t took = timeGetTime() - start;
    EXPECT_EQ(player.state->playing, 0);
    EXPECT_GE(took, 400u); // played in real time, not dropped
    player.ReleaseFile();

    std::vector<uint8_t> played = Played();
    std::vector<uint8_t> samples = wavfix::Samples(0, w.dataBytes);
    EXPECT_NE(std::search(played.begin(), played.end(), samples.begin(), samples.end()),
              played.end())
        << played.size() << " bytes played";
}

} // namespace
