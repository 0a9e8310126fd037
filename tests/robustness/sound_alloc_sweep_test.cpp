// Sound through the recording wave device with each global allocation failing in turn: a WAV
// file played to its end twice, and a movie whose sound track plays along with its frames. A
// run either plays all the samples or stops short cleanly; it tells only of memory, and the
// device, the hidden window and every block are given back.
#include "media/mAudioWAV.h"
#include "media/mImageAVI.h"
#include "platform/user.h"
#include "tests/robustness/AllocationSweep.h"
#include "tests/support/PlatformTest.h"
#include "writers/AviWriter.h"
#include "writers/WavFixtures.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Two sweeps share this fixture. Each hands sweep::Run a lambda that clears the recorded writes,
// plays through objects in an inner scope, lets them go, and only then checks the queue, the
// reports and the samples. The lambda's argument is 0 for the run in which nothing fails, and only
// there is full success demanded. PlayOut and Pump stand in for the device and the message loop,
// and Played joins what the device was given.
class SoundSweepTest : public PlatformTest {
protected:
    TempDir dir;

    static void Pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    // Alternates one buffer played by the device with a pump, so that messages posted for that
    // buffer are dispatched before the next. It ends when TestPlayWaveBuffer has nothing more to
    // play; the bound of 1000 ends the loop even if the player keeps queueing. The last Pump
    // handles messages still waiting then.
    static void PlayOut() {
        for (int n = 0; n < 1000 && TestPlayWaveBuffer(); n++) Pump();
        Pump();
    }
    static std::vector<uint8_t> Played() {
        std::vector<uint8_t> all;
        for (const RecordedWaveWrite& w : TestWaveWrites())
            all.insert(all.end(), w.samples.begin(), w.samples.end());
        return all;
    }
};

// 8-bit samples as they are, and 24-bit ones converted in their buffers, whose frames (3 bytes
// of each of two channels) do not divide the buffer size.
TEST_F(SoundSweepTest, WavPlayedToItsEndTwice) {
    struct Case {
        const char* what;
        wavfix::Wav wav;
        std::vector<uint8_t> once; // what the device gets of one pass
    };
    wavfix::Wav plain;
    plain.dataBytes = 40000;
    plain.listBefore = true;
    wavfix::Wav deep = wavfix::Extensible(1, 24, 2);
    deep.listBefore = true;
    std::vector<int32_t> top, values;
    for (int32_t i = 0; i < 20000; i++) {
        top.push_back(int16_t(i * 37));
        values.push_back(top.back() * 256);
    }
    deep.data = wavfix::IntSamples(values, 24);
    for (const Case& c : {Case{"8-bit", plain, wavfix::Samples(0, plain.dataBytes)},
                          Case{"24-bit extensible", deep, wavfix::IntSamples(top, 16)}}) {
        const std::string path = dir.Write("sound.wav", wavfix::Make(c.wav));
        std::vector<uint8_t> twice = c.once;
        twice.insert(twice.end(), c.once.begin(), c.once.end());
        sweep::Result r = sweep::Run([&](int failing) {
            TestClearWaveWrites();
            int32_t played = 0;
            {
                mAudioWAV player;
                player.OpenFile(path.c_str(), 0);
                played = player.Play(0, 2);
                PlayOut();
                EXPECT_EQ(player.state->playing, 0);
                EXPECT_EQ(player.firstBuffer, nullptr);
                EXPECT_FALSE(player.window && IsWindow(player.window));
                player.Close();
            }
            EXPECT_EQ(TestQueuedWaveBuffers(), 0u);
            std::vector<std::string> reports = TakeReports();
            if (failing == 0) {
                EXPECT_EQ(played, 1) << c.what;
                EXPECT_EQ(Played(), twice) << c.what;
                EXPECT_EQ(reports, std::vector<std::string>{}) << c.what;
            }
            // What was played is the sound from its start, however far it came.
            std::vector<uint8_t> got = Played();
            EXPECT_TRUE(std::equal(got.begin(), got.end(), twice.begin()) &&
                        got.size() <= twice.size())
                << c.what;
            if (played == 1) {
                EXPECT_EQ(got, twice) << c.what;
            }
            sweep::ExpectReportsAmong(
                reports, {"mAudioWAV|Out of memory*", "mFile|Out of memory:" + path.substr(0, 40)});
        });
        std::printf("[ sweep    ] %s WAV played twice: %d allocations, %d runs\n", c.what,
                    r.allocations, r.runs);
    }
}

TEST_F(SoundSweepTest, MovieWithItsSoundTrack) {
    std::vector<rle8::Picture> bars;
    for (int k = 0; k < 5; k++) bars.push_back(avifix::MovingBar(12, 5, k));
    avifix::Movie m = avifix::RunLengthMovie(bars);
    // The track has to be in the movie before Make turns it into the file's bytes; the returned
    // samples are what the device should receive.
    const std::vector<uint8_t> all = avifix::AddSoundTrack(m);
    const std::string path = dir.Write("movie.avi", avifix::Make(m));
    sweep::Result r = sweep::Run([&](int failing) {
        TestClearWaveWrites();
        std::vector<int32_t> draws;
        int32_t played = 0;
        {
            // Declared before the movie, so the bitmap it draws into is destroyed after it.
            mBitmap screen;
            screen.Create(12, -5, 8);
            mImageAVI movie;
            movie.OpenFile(path.c_str(), 0);
            movie.Open();
            movie.SetTarget(&screen);
            played = movie.Play(0, 1);
            // Draw is called with the same arguments each time, so it is auto-advance that yields
            // frames 0 to 4 without a seek.
            movie.SetAutoAdvance(1);
            for (int k = 0; k < 5; k++) {
                draws.push_back(movie.Draw(0, 0, nullptr));
                // One buffer per drawn frame keeps the sound moving along with the picture;
                // PlayOut then finishes what the five frames left.
                TestPlayWaveBuffer();
                Pump();
            }
            PlayOut();
            movie.SetTarget(nullptr);
            movie.Close();
        }
        EXPECT_EQ(TestQueuedWaveBuffers(), 0u);
        std::vector<std::string> reports = TakeReports();
        if (failing == 0) {
            EXPECT_EQ(played, 1);
            EXPECT_EQ(draws, (std::vector<int32_t>{0, 1, 2, 3, 4}));
            EXPECT_EQ(Played(), all);
            EXPECT_EQ(reports, std::vector<std::string>{});
        }
        sweep::ExpectReportsAmong(reports, {"mBitmap|Out of memory", "mAudioWAV|Out of memory*",
                                            "mImageAVI|Out of memory*",
                                            "mFile|Out of memory:" + path.substr(0, 40)});
    });
    std::printf("[ sweep    ] movie with sound: %d allocations, %d runs\n", r.allocations, r.runs);
}

} // namespace
