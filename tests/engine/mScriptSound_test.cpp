// WAVEFILE and SOUND: sounds attached while compiling, numbered in the order of their lines,
// played through the wave output by the script; files that cannot be opened or hold no WAVE
// sound are reported and attach nothing.
#include "engine/mSpriteImage.h"
#include "tests/engine/ScriptTest.h"
#include "writers/WavFixtures.h"

namespace {

using Lines = std::vector<std::string>;

// Compiles scripts that name WAV files and follows each sound from its WAVEFILE line to the
// samples written to the wave output. Load attaches a sound to the sprite as a child, RunScript or
// the director's Tick reaches a SOUND line that starts it, and PlayOut drains the output so that
// TestWaveWrites can be compared. The write log grows through a whole test, so the expected counts
// are running totals.
class ScriptSoundTest : public ScriptTest {
protected:
    // A WAV file of `bytes` samples at `rate`, in the test's folder.
    std::string WavFile(const std::string& name, uint32_t rate, uint32_t bytes) {
        wavfix::Wav w;
        w.rate = rate;
        w.dataBytes = bytes;
        return dir.Write(name, wavfix::Make(w));
    }
    static int Children(const mSprite& s) {
        int n = 0;
        for (SpriteChild* c = s.children; c; c = c->next) n++;
        return n;
    }
    // Plays out every queued buffer, delivering the notifications.
    static void PlayOut() {
        // Stops once no buffer is left, or after 100 buffers so that a sound which keeps queueing
        // cannot hang the test. The messages are pumped after each buffer because a notification
        // may be what queues the next one.
        for (int i = 0; i < 100 && TestPlayWaveBuffer(); i++) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        }
    }
};

TEST_F(ScriptSoundTest, SoundsAreNumberedInTheOrderOfTheirLines) {
    std::string low = WavFile("low.wav", 11025, 3000), high = WavFile("high.wav", 22050, 2000);
    mSprite s;
    ASSERT_EQ(Load(&s, "WAVEFILE " + low + "\nWAVEFILE " + high + "\nSOUND 1\nENDCYCLE\n" +
                           "SOUND 0\nENDCYCLE\n"),
              1);
    // The number after SOUND lands in the second operand, and the WAVEFILE lines stay in the
    // listing as instructions without operands.
    EXPECT_EQ(Listing(s), (Lines{"WAVEFILE 0 0", "WAVEFILE 0 0", "SOUND 0 1", "ENDCYCLE 0 0",
                                 "SOUND 0 0", "ENDCYCLE 0 0"}));
    EXPECT_EQ(Children(s), 2);
    EXPECT_TRUE(TakeReports().empty());

    // One call runs as far as the first ENDCYCLE, so it plays only SOUND 1, the 22050 Hz file; the
    // next call goes on from there and plays SOUND 0.
    s.RunScript();
    PlayOut();
    ASSERT_EQ(TestWaveWrites().size(), 1u);
    EXPECT_EQ(TestWaveWrites()[0].rate, 22050u);
    EXPECT_EQ(TestWaveWrites()[0].samples, wavfix::Samples(0, 2000));
    s.RunScript();
    PlayOut();
    ASSERT_EQ(TestWaveWrites().size(), 2u);
    EXPECT_EQ(TestWaveWrites()[1].rate, 11025u);
    EXPECT_EQ(TestWaveWrites()[1].samples, wavfix::Samples(0, 3000));
    // Played once each time: the second SOUND 1 plays it again from its start.
    s.pc = 0;
    s.RunScript();
    PlayOut();
    ASSERT_EQ(TestWaveWrites().size(), 3u);
    EXPECT_EQ(TestWaveWrites()[2].samples, wavfix::Samples(0, 2000));
}

TEST_F(ScriptSoundTest, FilesThatAreNoSoundsAreReportedAndShiftTheNumbers) {
    std::string good = WavFile("good.wav", 22050, 1000);
    std::string text = dir.Write("notes.txt", std::string("not a sound at all\n"));
    wavfix::Wav noData;
    noData.dataChunk = false;
    std::string empty = dir.Write("nodata.wav", wavfix::Make(noData));
    std::string missing = dir.path() + "/missing file.wav";
    mSprite s;
    ASSERT_EQ(Load(&s, "WAVEFILE " + missing + "\nWAVEFILE " + text + "\nWAVEFILE " + empty +
                           "\nWAVEFILE " + good + "\nSOUND 0\nENDCYCLE\n"),
              1);
    // The file that is missing is reported twice, by mFile and then by mSprite, while a file that
    // opens but holds no sound gives one report. Paths are cut to 40 characters in the text.
    EXPECT_EQ(TakeReports(), (Lines{"mFile|File open error:" + missing.substr(0, 40),
                                    "mSprite|File open error:" + missing.substr(0, 40),
                                    "mSprite|File type error:" + text.substr(0, 40),
                                    "mSprite|File type error:" + empty.substr(0, 40)}));
    EXPECT_EQ(Children(s), 1);
    EXPECT_EQ(s.script->count, 6); // the lines are stored, and do nothing
    s.RunScript();                 // SOUND 0 is the one good sound
    PlayOut();
    ASSERT_EQ(TestWaveWrites().size(), 1u);
    EXPECT_EQ(TestWaveWrites()[0].samples, wavfix::Samples(0, 1000));
}

TEST_F(ScriptSoundTest, SoundOnAFramePlaysFromTheTimerStep) {
    std::string chime = WavFile("chime.wav", 22050, 500);
    Stage(64, 32);
    mSpriteImage s;
    s.SetImage(Picture(12, 40, -1));
    ASSERT_EQ(Load(&s, "WAVEFILE " + chime + "\n:1\nADVANCEFRAME\nIFFRAME 3,2\nLOOP 1\n" +
                           ":2\nSOUND 0\nLOOP 1\n"),
              1);
    director->AddRenderer(&s);
    for (int step = 1; step <= 14; step++) {
        TestAdvanceClock(40);
        director->Tick();
        PlayOut();
        // Each step advances one frame of twelve, so frame 3 is shown at step 3 and next at step
        // 15. The loop ends at 14, which leaves exactly one play to see.
        size_t want = step < 3 ? 0 : step < 15 ? 1 : 2;
        ASSERT_EQ(TestWaveWrites().size(), want) << step;
    }
    director->RemoveRenderer(&s);
}

TEST_F(ScriptSoundTest, WithoutWaveOutputSoundsAreAttachedAndPlayNothing) {
    // With no output device the WAVEFILE line must still attach its child, or the numbers of later
    // sounds would depend on the machine.
    TestSetWaveDevices(0);
    std::string good = WavFile("good.wav", 22050, 1000);
    mSprite s;
    ASSERT_EQ(Load(&s, "WAVEFILE " + good + "\nSOUND 0\n"), 1);
    EXPECT_EQ(Children(s), 1);
    s.RunScript();
    EXPECT_TRUE(TestWaveWrites().empty());
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ScriptSoundTest, SoundsGoWithTheLastSpriteThatHoldsThem) {
    // Taken before any sound is loaded, as the mark to which the count of global blocks must
    // return when both sprites are gone.
    size_t before = TestLiveGlobalBlocks();
    std::string good = WavFile("good.wav", 22050, 40000);
    {
        auto first = std::make_unique<mSprite>();
        ASSERT_EQ(Load(first.get(), "WAVEFILE " + good + "\nSOUND 0\n"), 1);
        first->RunScript(); // still playing when the sprites go
        mSprite copy;
        copy.CopyFrom(first.get());
        // The copy must keep the sound alive on its own from here, although the sprite that loaded
        // it is destroyed in the middle of playing.
        first.reset();
        EXPECT_EQ(Children(copy), 1);
    }
    EXPECT_EQ(TestLiveGlobalBlocks(), before);
    EXPECT_TRUE(TakeReports().empty());
}

} // namespace
