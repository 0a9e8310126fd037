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

class SoundSweepTest : public PlatformTest {
protected:
    TempDir dir;

    static void Pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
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

TEST_F(SoundSweepTest, WavPlayedToItsEndTwice) {
    wavfix::Wav w;
    w.dataBytes = 40000;
    w.listBefore = true;
    const std::string path = dir.Write("sound.wav", wavfix::Make(w));
    const std::vector<uint8_t> twice = [&] {
        std::vector<uint8_t> s = wavfix::Samples(0, w.dataBytes);
        std::vector<uint8_t> both = s;
        both.insert(both.end(), s.begin(), s.end());
        return both;
    }();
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
            EXPECT_EQ(played, 1);
            EXPECT_EQ(Played(), twice);
            EXPECT_EQ(reports, std::vector<std::string>{});
        }
        // What was played is the sound from its start, however far it came.
        std::vector<uint8_t> got = Played();
        EXPECT_TRUE(std::equal(got.begin(), got.end(), twice.begin()) &&
                    got.size() <= twice.size());
        if (played == 1) {
            EXPECT_EQ(got, twice);
        }
        sweep::ExpectReportsAmong(
            reports, {"mAudioWAV|Out of memory*", "mFile|Out of memory:" + path.substr(0, 40)});
    });
    std::printf("[ sweep    ] WAV played twice: %d allocations, %d runs\n", r.allocations, r.runs);
}

TEST_F(SoundSweepTest, MovieWithItsSoundTrack) {
    std::vector<rle8::Picture> bars;
    for (int k = 0; k < 5; k++) bars.push_back(avifix::MovingBar(12, 5, k));
    avifix::Movie m = avifix::RunLengthMovie(bars);
    const std::vector<uint8_t> all = avifix::AddSoundTrack(m);
    const std::string path = dir.Write("movie.avi", avifix::Make(m));
    sweep::Result r = sweep::Run([&](int failing) {
        TestClearWaveWrites();
        std::vector<int32_t> draws;
        int32_t played = 0;
        {
            mBitmap screen;
            screen.Create(12, -5, 8);
            mImageAVI movie;
            movie.OpenFile(path.c_str(), 0);
            movie.Open();
            movie.SetTarget(&screen);
            played = movie.Play(0, 1);
            movie.SetAutoAdvance(1);
            for (int k = 0; k < 5; k++) {
                draws.push_back(movie.Draw(0, 0, nullptr));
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
