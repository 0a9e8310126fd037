// The WAV player through the recording device: buffers written in order, played when the test
// says, and the player's state after every step.
#include "media/mAudioWAV.h"
#include "tests/support/PlatformTest.h"
#include "writers/WavFixtures.h"

#include <limits>
#include <memory>

namespace {

using wavfix::Wav;

// Fixture for the player tests. A test writes WAV bytes to a temporary file and opens a player on
// it. Play hands buffers to the recording device, and PlayOut then plays them one by one,
// dispatching window messages after each so that the player can answer. The recorded writes show
// what was sent, and ExpectIdle checks that the player has let go of its device, window and
// memory.
class AudioTest : public PlatformTest {
protected:
    TempDir dir;
    // The live block count that leaks are measured against. A test that resets the platform and
    // still compares counts has to take it again after the reset.
    size_t blocksBefore = 0;

    // The base set-up comes first, so that whatever it allocates is already in the count.
    void SetUp() override {
        PlatformTest::SetUp();
        blocksBefore = TestLiveGlobalBlocks();
    }

    std::unique_ptr<mAudioWAV> Open(const Wav& w) { return OpenBytes(wavfix::Make(w)); }

    // The result is checked with EXPECT because ASSERT can only be used in functions that return
    // void. Even files that are refused later must pass here: OpenFile takes them, and the refusal
    // comes from OpenSound or Play.
    std::unique_ptr<mAudioWAV> OpenBytes(const std::vector<uint8_t>& bytes) {
        auto player = std::make_unique<mAudioWAV>();
        std::string path = dir.Write("sound.wav", bytes);
        EXPECT_EQ(player->OpenFile(path.c_str(), 0), 1);
        return player;
    }

    // Dispatches what is in this thread's queue and returns once it is empty, without waiting for
    // more. The null window lets it serve several players at once.
    static void Pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }

    // Plays buffer after buffer until the device has none; how many it played.
    static int PlayOut(int most = 1000) {
        // Counts buffers of all open devices together, so two players playing at once are both run
        // to their end.
        int n = 0;
        // The limit is tested before the device is asked, so exactly `most` buffers are played
        // when more are ready. Endless play depends on this to return at all.
        while (n < most && TestPlayWaveBuffer()) {
            // The player learns of a finished buffer by message and only then writes the next one.
            // Without this call the device would run dry after the buffers queued at the start.
            Pump();
            n++;
        }
        return n;
    }

    // One size per write, in the order of writing. A test that plays a second sound has to clear
    // the recording first, or the earlier sizes are still in front.
    static std::vector<size_t> WriteSizes() {
        std::vector<size_t> sizes;
        for (const RecordedWaveWrite& w : TestWaveWrites()) sizes.push_back(w.samples.size());
        return sizes;
    }

    // The written bytes joined across buffers, so a test can compare sound without caring where it
    // was cut. Writes of different devices are not told apart here.
    static std::vector<uint8_t> AllWritten() {
        std::vector<uint8_t> all;
        for (const RecordedWaveWrite& w : TestWaveWrites())
            all.insert(all.end(), w.samples.begin(), w.samples.end());
        return all;
    }

    // The player is idle again and holds no more memory than a loaded format.
    void ExpectIdle(const mAudioWAV& p) {
        // Holds for a single live player. Any other player alive at the time would add its own
        // blocks to the count at the end.
        EXPECT_EQ(p.state->playing, 0);
        EXPECT_EQ(p.state->paused, 0);
        EXPECT_EQ(p.state->bytePosition, 0u);
        EXPECT_EQ(p.device, nullptr);
        EXPECT_EQ(p.window, nullptr);
        EXPECT_EQ(p.firstBuffer, nullptr);
        EXPECT_EQ(TestQueuedWaveBuffers(), 0u);
        // A live player keeps one block of its own, plus one for the format while that is loaded.
        // With a format the count is therefore blocksBefore + 2, and a ring buffer left behind
        // would raise it further.
        EXPECT_EQ(TestLiveGlobalBlocks(), blocksBefore + (p.formatBlock ? 1 : 0) + 1);
    }
};

// The expected values are the recording device's defaults: the constructor has to take them over
// before any file is opened.
TEST_F(AudioTest, ConstructionReadsTheDevicesCapabilities) {
    mAudioWAV all;
    EXPECT_EQ(all.state->soundTag, FourCC("WAVE"));
    EXPECT_EQ(all.state->deviceCount, 1);
    EXPECT_EQ(all.state->deviceId, -1);
    EXPECT_EQ(all.state->deviceRate, 44100);
    EXPECT_EQ(all.state->deviceBits, 16);
    EXPECT_EQ(all.state->deviceChannels, 2);
    EXPECT_EQ(all.state->volumeCaps, 3u);
    EXPECT_EQ(all.state->volumeLeft, 0xFFFF);
    EXPECT_EQ(all.state->volumeRight, 0xFFFF);
    EXPECT_EQ(all.state->trackCount, 1);
    EXPECT_EQ(all.state->track, 0);

    // The two formats are 11025 Hz mono and 22050 Hz stereo, both of 8 bits, so the player must
    // report the highest rate and channel count among them. The capabilities are set before the
    // second player exists because they are read in its constructor.
    TestSetWaveCaps(WAVE_FORMAT_1M08 | WAVE_FORMAT_2S08, WAVECAPS_VOLUME);
    mAudioWAV some;
    EXPECT_EQ(some.state->deviceRate, 22050);
    EXPECT_EQ(some.state->deviceBits, 8);
    EXPECT_EQ(some.state->deviceChannels, 2);
    EXPECT_EQ(some.state->volumeCaps, 1u);
}

// 4000 bytes fit into one buffer of 16384, so the ring is a single buffer that points to itself.
TEST_F(AudioTest, AShortSoundPlaysInOneBufferAndThenTheDeviceCloses) {
    auto p = Open(Wav{});
    ASSERT_EQ(p->Play(0, 1), 1);
    EXPECT_EQ(p->state->playing, 1);
    EXPECT_NE(p->window, nullptr);
    EXPECT_EQ(p->firstBuffer->nextBuffer, p->firstBuffer); // one buffer, 16384 bytes of room
    EXPECT_EQ(WriteSizes(), std::vector<size_t>({4000}));
    EXPECT_EQ(AllWritten(), wavfix::Samples(0, 4000));
    EXPECT_EQ(TestWaveWrites()[0].rate, 22050u);
    EXPECT_EQ(TestWaveWrites()[0].bits, 8);
    // Kept aside because the player clears its own handle when it goes idle, and the window must
    // be shown to be destroyed, not just forgotten.
    HWND window = p->window;
    EXPECT_EQ(PlayOut(), 1);
    EXPECT_FALSE(IsWindow(window));
    ExpectIdle(*p);
    EXPECT_TRUE(TestMessageBoxes().empty());

    // It plays again from the start; repeated, it keeps two buffers so that the next pass is
    // at the device before the last one ends.
    TestClearWaveWrites();
    ASSERT_EQ(p->Play(0, 3), 1);
    // Two of the three passes are queued by Play itself. The third is written only when the first
    // buffer comes back.
    EXPECT_EQ(WriteSizes(), std::vector<size_t>({4000, 4000}));
    EXPECT_EQ(PlayOut(), 3);
    EXPECT_EQ(WriteSizes(), std::vector<size_t>({4000, 4000, 4000}));
    ExpectIdle(*p);
}

// 40000 bytes are 16384 + 16384 + 7232. A pass ends with its short buffer, and the next pass
// starts in a fresh one rather than filling up the rest, so two passes make six writes.
TEST_F(AudioTest, PassesRepeatTheSoundBufferByBuffer) {
    Wav w;
    w.dataBytes = 40000;
    auto p = Open(w);
    ASSERT_EQ(p->Play(0, 2), 1);
    EXPECT_EQ(WriteSizes(), std::vector<size_t>({16384, 16384})); // two queued at the start
    EXPECT_EQ(PlayOut(), 6);
    EXPECT_EQ(WriteSizes(), std::vector<size_t>({16384, 16384, 7232, 16384, 16384, 7232}));
    std::vector<uint8_t> once = wavfix::Samples(0, 40000), twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(AllWritten(), twice);
    ExpectIdle(*p);
}

// A pass count of 0 means play without end, so PlayOut needs its limit here.
TEST_F(AudioTest, EndlessPlayGoesOnUntilStopped) {
    Wav w;
    w.dataBytes = 40000;
    auto p = Open(w);
    ASSERT_EQ(p->Play(0, 0), 1);
    EXPECT_EQ(PlayOut(30), 30);
    EXPECT_EQ(p->state->playing, 1);
    // Index 29 is the 30th write. 29 % 3 is 2, which makes it the last, short buffer of the tenth
    // pass.
    EXPECT_EQ(WriteSizes()[29], 7232u); // pass after pass of 16384, 16384, 7232
    EXPECT_EQ(p->Stop(), 1);
    ExpectIdle(*p);
    // Stopping an idle player also counts as success.
    EXPECT_EQ(p->Stop(), 1);
}

// Play has two meanings after the first call: while sound is running it is refused with 0, and
// while paused it resumes and returns 1.
TEST_F(AudioTest, PlayWhilePlayingChangesNothingAndResumesAfterPause) {
    Wav w;
    w.dataBytes = 40000;
    auto p = Open(w);
    EXPECT_EQ(p->Pause(), 0); // nothing plays
    ASSERT_EQ(p->Play(0, 1), 1);
    EXPECT_EQ(p->Play(0, 1), 0);
    // Still the two buffers of the first Play: the refused call wrote nothing.
    EXPECT_EQ(WriteSizes().size(), 2u);
    EXPECT_EQ(p->Pause(), 1);
    // A second Pause succeeds and leaves the player paused. It does not toggle.
    EXPECT_EQ(p->Pause(), 1);
    EXPECT_EQ(p->state->paused, 1);
    EXPECT_FALSE(TestPlayWaveBuffer());
    EXPECT_EQ(p->Play(0, 1), 1);
    EXPECT_EQ(p->state->paused, 0);
    // All three buffers are still to be played, so the pause neither lost nor repeated one.
    EXPECT_EQ(PlayOut(), 3);
    EXPECT_EQ(AllWritten(), wavfix::Samples(0, 40000));
    ExpectIdle(*p);
}

// 22050 Hz in 16-bit stereo is 88200 bytes a second, so 500 ms is byte 44100.
TEST_F(AudioTest, SeekInMillisecondsSetsWhereEveryPassStarts) {
    Wav w;
    w.channels = 2;
    w.bits = 16;
    w.dataBytes = 60000;
    auto p = Open(w);
    EXPECT_EQ(p->SeekSound(500, 0), 500);
    EXPECT_EQ(p->state->bytePosition, 44100u);
    ASSERT_EQ(p->Play(0, 2), 1);
    // A successful seek to 0 would return 0 as well, so only the unchanged position on the next
    // line proves the refusal.
    EXPECT_EQ(p->SeekSound(0, 0), 0); // refused while playing
    EXPECT_EQ(p->state->bytePosition, 44100u);
    PlayOut();
    // Both passes start at the sought position, not only the first: 15900 bytes, twice.
    std::vector<uint8_t> tail = wavfix::Samples(44100, 60000 - 44100);
    std::vector<uint8_t> twice = tail;
    twice.insert(twice.end(), tail.begin(), tail.end());
    EXPECT_EQ(AllWritten(), twice);
    ExpectIdle(*p);

    // From the end, and on from there, in bytes.
    p->SetUnitMode(2);
    // Origin 2 counts back from the end, 60000 - 1000 = 59000. Origin 1 then moves from there,
    // 59000 - 500 = 58500.
    EXPECT_EQ(p->SeekSound(1000, 2), 59000);
    EXPECT_EQ(p->SeekSound(-500, 1), 58500);
}

// With separate left and right control both words are kept. With one common volume both become the
// mean, (32768 + 16384) / 2 = 24576. With no volume control the call fails and the words are 0.
TEST_F(AudioTest, VolumeWordsFollowTheDevicesVolumeControl) {
    struct Case {
        DWORD support;
        int32_t result;
        uint16_t left, right;
    };
    for (const Case& c : {Case{WAVECAPS_VOLUME | WAVECAPS_LRVOLUME, 1, 32768, 16384},
                          Case{WAVECAPS_VOLUME, 1, 24576, 24576}, Case{0, 0, 0, 0}}) {
        // The reset comes before the capabilities are set, and both before the player is
        // constructed, since it reads them only then.
        TestResetPlatform();
        TestSetWaveCaps(WAVE_FORMAT_4S16, c.support);
        mAudioWAV p;
        EXPECT_EQ(p.SetVolume(32768, 16384), c.result) << c.support;
        EXPECT_EQ(p.state->volumeLeft, c.left) << c.support;
        EXPECT_EQ(p.state->volumeRight, c.right) << c.support;
        if (c.result) {
            DWORD v = 0;
            waveOutGetVolume(HWAVEOUT(nullptr), &v);
            // The device packs the right volume in the high word and the left in the low one:
            // 0x40008000 for the first case, 0x60006000 for the second.
            EXPECT_EQ(v, DWORD(c.right) << 16 | c.left);
        }
    }
}

// The file still opens. What fails is playing and setting the volume, and both do so quietly,
// without a message box.
TEST_F(AudioTest, NothingPlaysOnAMachineWithoutWaveOutput) {
    TestSetWaveDevices(0);
    auto p = Open(Wav{});
    EXPECT_EQ(p->state->soundTag, 0u);
    EXPECT_EQ(p->Play(0, 1), 0);
    EXPECT_EQ(p->SetVolume(1, 1), 0);
    EXPECT_TRUE(TestWaveWrites().empty());
    EXPECT_TRUE(TestMessageBoxes().empty());
}

// Play is endless here, so nothing but the notification can end it.
TEST_F(AudioTest, ANotificationFromAForeignDeviceEndsThePlayback) {
    Wav w;
    w.dataBytes = 40000;
    auto p = Open(w);
    ASSERT_EQ(p->Play(0, 0), 1);
    HWAVEOUT other = nullptr;
    // A second device is really opened, as 8-bit mono PCM at 8000 Hz, so the handle in the message
    // is a valid one that belongs to somebody else.
    WAVEFORMATEX f{1, 1, 8000, 8000, 1, 8, 0};
    ASSERT_EQ(waveOutOpen(&other, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    // The header is the player's own first buffer, so the device handle is the only thing wrong
    // with the message.
    PostMessageA(p->window, MM_WOM_DONE, WPARAM(other), LPARAM(&p->firstBuffer->waveHeader));
    Pump();
    // Its buffers came back from the device before the ring was freed.
    ExpectIdle(*p);
    waveOutClose(other);
}

TEST_F(AudioTest, DestroyingOrReleasingWhilePlayingFreesEverything) {
    {
        Wav w;
        w.dataBytes = 40000;
        auto p = Open(w);
        ASSERT_EQ(p->Play(0, 1), 1);
        // Played without Pump, so the notification of this buffer is still waiting in the queue
        // when the file is released.
        TestPlayWaveBuffer();
        // Released while playing: the stream closes when the sound ends.
        p->ReleaseFile();
        // The release is only noted for now. The stream has to stay open because the third buffer
        // is not yet read from it.
        EXPECT_EQ(p->closePending, 1);
        EXPECT_EQ(p->info->isOpen, 1);
        PlayOut();
        EXPECT_EQ(p->info->isOpen, 0);
        EXPECT_EQ(p->formatBlock, nullptr);
        // The rest of the sound still arrived whole after the release.
        EXPECT_EQ(AllWritten(), wavfix::Samples(0, 40000));
    }
    {
        auto p = Open(Wav{});
        // Endless play, cut off by the destructor when the player leaves this scope.
        ASSERT_EQ(p->Play(0, 0), 1);
    }
    EXPECT_EQ(TestQueuedWaveBuffers(), 0u);
    // The plain baseline, without the extra block that ExpectIdle allows, because both players are
    // gone.
    EXPECT_EQ(TestLiveGlobalBlocks(), blocksBefore);
    EXPECT_TRUE(TestMessageBoxes().empty());
    // A message still queued for a destroyed window must not lead back into a freed player.
    Pump(); // nothing is left to notify
}

// 4000 bytes for one player and 20000 for the other, so their streams differ in length and in
// number of buffers.
TEST_F(AudioTest, TwoPlayersPlayAtOnceEachOnItsOwnDevice) {
    auto a = Open(Wav{});
    Wav w;
    w.dataBytes = 20000;
    auto b = Open(w);
    ASSERT_EQ(a->Play(0, 1), 1);
    ASSERT_EQ(b->Play(0, 1), 1);
    EXPECT_NE(a->window, b->window);
    PlayOut();
    EXPECT_EQ(a->state->playing, 0);
    EXPECT_EQ(b->state->playing, 0);
    // The writes of both players are mixed in one recording. Player a started first, so the first
    // write is its own, and every write to another output belongs to b.
    std::vector<uint8_t> fromB;
    for (const RecordedWaveWrite& x : TestWaveWrites())
        if (x.output != TestWaveWrites()[0].output)
            fromB.insert(fromB.end(), x.samples.begin(), x.samples.end());
    EXPECT_EQ(fromB, wavfix::Samples(0, 20000));
}

// Fails the first allocation inside Play, then the second, and so on, each time with a fresh
// player, until Play gets through.
TEST_F(AudioTest, EveryFailedAllocationLeavesTheSoundIdleAndNothingHeld) {
    for (int n = 1;; n++) {
        // Keeps the loop from running forever if Play never succeeds.
        ASSERT_LT(n, 20);
        TestResetPlatform();
        TestUseManualClock(1000);
        blocksBefore = TestLiveGlobalBlocks();
        Wav w;
        w.dataBytes = 40000;
        auto p = Open(w);
        // Armed after Open, so that n counts the allocations of Play alone, and turned off again
        // right after it.
        TestFailAllocation(n);
        int32_t played = p->Play(0, 1);
        TestFailAllocation(0);
        // The first n at which Play succeeds ends the loop. The sound must then be complete.
        if (played == 1) {
            PlayOut();
            EXPECT_EQ(AllWritten(), wavfix::Samples(0, 40000));
            break;
        }
        EXPECT_EQ(p->state->playing, 0) << n;
        EXPECT_EQ(p->firstBuffer, nullptr) << n;
        // Either the window was never made or its handle is dead by now. Both are accepted.
        EXPECT_FALSE(p->window && IsWindow(p->window)) << n;
        // A failure may pass without a report, but any report there is must be about memory. The
        // 13 characters are the length of "Out of memory".
        for (const RecordedMessageBox& box : TestMessageBoxes())
            EXPECT_EQ(box.caption + "|" + box.text.substr(0, 13), "mAudioWAV|Out of memory") << n;
        // The player has to go before the count, since a live one holds a block of its own.
        p.reset();
        EXPECT_EQ(TestLiveGlobalBlocks(), blocksBefore) << n;
    }
}

TEST_F(AudioTest, SmallerBuffersAndAHeaderlessStream) {
    // A format record and the samples straight after it, from a memory block.
    Wav w;
    w.rate = 8000;
    std::vector<uint8_t> bytes = wavfix::FormatRecord(w);
    std::vector<uint8_t> samples = wavfix::Samples(0, 1000);
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    mAudioWAV p;
    p.OpenMemory(bytes.data(), int32_t(bytes.size()));
    ASSERT_EQ(p.OpenSound(0), 1);
    // There is no data chunk to state a length, so it stays unknown as -1 and the sound ends where
    // the stream does.
    EXPECT_EQ(p.format->lengthBytes, -1);
    EXPECT_EQ(p.format->rate, 8000u);
    p.SetUnitMode(2);
    p.SetBuffers(301, 3); // made up to 304
    ASSERT_EQ(p.Play(0, 1), 1);
    PlayOut();
    // 1000 bytes are three buffers of 304, which is 912, and a last one of 88.
    EXPECT_EQ(WriteSizes(), std::vector<size_t>({304, 304, 304, 88}));
    EXPECT_EQ(AllWritten(), samples);
    EXPECT_EQ(p.state->playing, 0);
    p.ReleaseFile();
}

TEST_F(AudioTest, ReadWriteAndTheHeaderWriter) {
    auto p = Open(Wav{});
    ASSERT_EQ(p->OpenSound(0), 1);
    // 12 bytes of RIFF header and form type, 8 + 16 of the "fmt " chunk and the 8-byte head of the
    // "data" chunk make 44.
    EXPECT_EQ(p->dataStart, 44);
    p->SetUnitMode(1);
    uint8_t got[10] = {};
    EXPECT_EQ(p->ReadSound(got, 10), 10);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 10), wavfix::Samples(0, 10));
    EXPECT_EQ(p->SelectTrack(3), 0);
    EXPECT_EQ(p->WriteSoundHeader(0), 0);
    // Exactly one report, so it came from the header writer. The refused track selection made
    // none.
    ASSERT_EQ(TestMessageBoxes().size(), 1u);
    EXPECT_EQ(TestMessageBoxes()[0].caption, "mAudioWAV");
    EXPECT_NE(TestMessageBoxes()[0].text.find("Not implemented"), std::string::npos);
}

// Files whose chunks lie play what is there or are refused with a report; the sanitizer build
// checks that nothing is read outside its buffers.
TEST_F(AudioTest, LyingFilesPlayWhatIsThereOrAreRefused) {
    struct Case {
        const char* what;
        Wav wav;
        int32_t opens;    // OpenSound's result
        bool reported;    // with a report
        int32_t plays;    // Play's result
        uint32_t written; // sample bytes that reach the device
    };
    // Starts from a sound that plays and changes only what the case is about, so a refusal can
    // have no other cause.
    auto with = [](auto change) {
        Wav w;
        change(w);
        return w;
    };
    // Three outcomes are covered: a form that OpenSound refuses, with or without a report, one
    // that opens but cannot play, and one that plays the bytes really there. A data size of
    // 0xFFFFFFF0 would be -16 as a signed number and must still play 4000 bytes.
    const Case cases[] = {
        {"data past the end", with([](Wav& w) { w.dataSize = 1000000; }), 1, false, 1, 4000},
        {"data size 4 GiB", with([](Wav& w) { w.dataSize = 0xFFFFFFF0; }), 1, false, 1, 4000},
        {"fmt of 8 bytes", with([](Wav& w) { w.fmtSize = 8; }), 0, true, 0, 0},
        {"fmt of 4 GiB, so no data", with([](Wav& w) { w.fmtSize = 0xFFFFFFFF; }), 0, false, 0, 0},
        {"no channels", with([](Wav& w) { w.channels = 0; }), 0, true, 0, 0},
        {"no bits", with([](Wav& w) { w.bits = 0; }), 0, true, 0, 0},
        {"rate 0", with([](Wav& w) { w.rate = 0; }), 0, true, 0, 0},
        {"rate 4e9", with([](Wav& w) { w.rate = 4000000000u; }), 1, false, 0, 0},
        {"odd block", with([](Wav& w) { w.blockAlign = 3; }), 1, false, 0, 0},
        {"no data chunk", with([](Wav& w) { w.dataChunk = false; }), 0, false, 0, 0},
        {"empty data", with([](Wav& w) { w.dataBytes = 0; }), 1, false, 0, 0},
        {"odd data of 16 bits", with([](Wav& w) {
             w.bits = 16;
             // 2000 whole samples of two bytes and one byte over, which must not reach the device.
             w.dataBytes = 4001;
         }),
         1, false, 1, 4000},
        {"a list first, a long format", with([](Wav& w) {
             w.listBefore = true;
             // An odd size is followed by a padding byte. A reader that does not step over it
             // misses both the list and the data.
             w.fmtSize = 19;
         }),
         1, false, 1, 4000},
    };
    for (const Case& c : cases) {
        TestResetPlatform();
        TestUseManualClock(1000);
        auto p = Open(c.wav);
        EXPECT_EQ(p->OpenSound(0), c.opens) << c.what;
        EXPECT_EQ(!TestMessageBoxes().empty(), c.reported) << c.what;
        if (c.reported && !TestMessageBoxes().empty()) {
            EXPECT_NE(TestMessageBoxes()[0].text.find("File type error"), std::string::npos);
        }
        // Reports of OpenSound are dropped here, so that the check at the end sees only what Play
        // adds.
        TestClearMessageBoxes();
        EXPECT_EQ(p->Play(0, 1), c.plays) << c.what;
        // The limit keeps a player that does not stop from hanging the whole run.
        PlayOut(100);
        EXPECT_EQ(AllWritten().size(), c.written) << c.what;
        EXPECT_EQ(p->state->playing, 0) << c.what;
        // A sound that opened but will not play, such as the one at 4000000000 Hz, is turned down
        // without a message box.
        if (c.opens) {
            EXPECT_TRUE(TestMessageBoxes().empty()) << c.what;
        }
    }
}

// A file that OpenSound refuses stays refused and says why once at most: Play and SeekSound,
// before or after OpenSound, neither read it again nor add a report of their own.
TEST_F(AudioTest, ARefusedFileIsReportedOnceWhateverIsAskedOfIt) {
    struct Case {
        const char* what;
        Wav wav;
        bool reported;
    };
    auto with = [](auto change) {
        Wav w;
        change(w);
        return w;
    };
    const Case cases[] = {
        {"no fmt chunk", with([](Wav& w) { w.fmtChunk = false; }), false},
        {"no data chunk", with([](Wav& w) { w.dataChunk = false; }), false},
        {"neither chunk", with([](Wav& w) {
             w.fmtChunk = false;
             w.dataChunk = false;
         }),
         false},
        {"fmt of 8 bytes", with([](Wav& w) { w.fmtSize = 8; }), true},
        {"no channels", with([](Wav& w) { w.channels = 0; }), true},
    };
    // In the second round nobody calls OpenSound beforehand, so the first Play meets the bad file
    // itself and the single report has to come from there.
    for (bool openFirst : {true, false}) {
        for (const Case& c : cases) {
            TestResetPlatform();
            TestUseManualClock(1000);
            auto p = Open(c.wav);
            std::string what = std::string(c.what) + (openFirst ? ", opened first" : "");
            if (openFirst) {
                EXPECT_EQ(p->OpenSound(0), 0) << what;
            }
            EXPECT_EQ(p->Play(0, 1), 0) << what;
            EXPECT_EQ(p->Play(0, 1), 0) << what;
            EXPECT_EQ(p->SeekSound(0, 0), 0) << what;
            // Endless play is asked for as well, since it must not get past the refusal either.
            EXPECT_EQ(p->Play(0, 0), 0) << what;
            PlayOut(100);
            EXPECT_TRUE(TestWaveWrites().empty()) << what;
            EXPECT_EQ(p->waveFormat, nullptr) << what;
            // ASSERT, because the text of the first report is read below and must exist.
            ASSERT_EQ(TestMessageBoxes().size(), c.reported ? 1u : 0u) << what;
            if (c.reported) {
                EXPECT_EQ(TestMessageBoxes()[0].caption, "mAudioWAV") << what;
                EXPECT_NE(TestMessageBoxes()[0].text.find("File type error"), std::string::npos)
                    << what;
            }
            // Asked again, OpenSound reads the same form and refuses it for the same reason.
            TestClearMessageBoxes();
            EXPECT_EQ(p->OpenSound(0), 0) << what;
            EXPECT_EQ(TestMessageBoxes().size(), c.reported ? 1u : 0u) << what;
        }
    }
}

// The 16-bit little-endian samples of the values.
std::vector<uint8_t> Pcm16(const std::vector<int32_t>& values) {
    return wavfix::IntSamples(values, 16);
}

// Deep integers and floats reach a 16-bit device as their top 16 bits, rounded to nearest and
// held to the range; floats scaled by 32768, NaN silent. 8 and 16 bits in an extensible header
// go as they are, to a device opened for plain PCM.
TEST_F(AudioTest, DeepAndFloatSamplesReachTheDeviceAs16Bits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The values sit around the rounding limits. A step of the result is 256, so 127 gives 0 and
    // 128 gives 1. Halves go upward: -128 gives 0, and only -129 gives -1. The largest value would
    // round to 32768 and is held at 32767.
    const std::vector<int32_t> ints24 = {0,        127,       128,      -128,     -129,
                                         0x7FFFFF, -0x800000, 0x123456, 0x1234C0, -0x1234C0};
    const std::vector<int32_t> from24 = {0, 0, 1, 0, -1, 32767, -32768, 0x1234, 0x1235, -0x1235};
    // The same limits with a step of 65536: 0x18000 is 1.5 and becomes 2, -0x18000 is -1.5 and
    // becomes -1, and one less becomes -2.
    const std::vector<int32_t> ints32 = {0,           0x7FFF7FFF,  0x7FFF8000,  INT32_MIN,
                                         0x00018000,  -0x00018000, -0x00018001, 0x00007FFF,
                                         -0x00008000, -0x00008001};
    const std::vector<int32_t> from32 = {0, 32767, 32767, -32768, 2, -1, -2, 0, 0, -1};
    const std::vector<float> floats = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f,        2.0f,
                                       -3.f, nan,  inf,   -inf, 1.0f / 65536, 1e-6f};
    // 1.0 scales to 32768 and is held at 32767, while -1.0 fits exactly. 1/65536 scales to 0.5 and
    // rounds up to 1, and 1e-6 to about 0.03, which is 0.
    const std::vector<int32_t> fromFloats = {0,      16384, -16384, 32767,  -32768, 32767,
                                             -32768, 0,     32767,  -32768, 1,      0};
    struct Case {
        const char* what;
        Wav wav;
        std::vector<uint8_t> played;
        uint16_t bits; // of the device
    };
    // The change runs last, so it can override anything set before it, the data included.
    auto with = [](Wav w, std::vector<uint8_t> data, auto change) {
        w.data = std::move(data);
        change(w);
        return w;
    };
    auto plain = [](uint16_t tag, uint16_t bits, uint16_t channels) {
        Wav w;
        w.tag = tag;
        w.bits = bits;
        w.channels = channels;
        return w;
    };
    auto none = [](Wav&) {};
    std::vector<uint8_t> bytes16 = wavfix::Samples(0, 600), bytes8 = wavfix::Samples(0, 301);
    // The expected bytes do not depend on the header form or on how channels share the samples. 24
    // valid bits in a 32-bit container convert like full 32-bit samples. With 8 channels, ten
    // values are one frame and two samples, and only the frame is played.
    const Case cases[] = {
        {"24-bit PCM", with(plain(1, 24, 1), wavfix::IntSamples(ints24, 24), none), Pcm16(from24),
         16},
        {"24-bit PCM, stereo", with(plain(1, 24, 2), wavfix::IntSamples(ints24, 24), none),
         Pcm16(from24), 16},
        {"32-bit PCM", with(plain(1, 32, 1), wavfix::IntSamples(ints32, 32), none), Pcm16(from32),
         16},
        {"32-bit float", with(plain(3, 32, 1), wavfix::FloatSamples(floats), none),
         Pcm16(fromFloats), 16},
        {"32-bit float, 18-byte record",
         with(plain(3, 32, 2), wavfix::FloatSamples(floats), [](Wav& w) { w.fmtSize = 18; }),
         Pcm16(fromFloats), 16},
        {"extensible 24-bit",
         with(wavfix::Extensible(1, 24, 2), wavfix::IntSamples(ints24, 24),
              [](Wav& w) { w.channelMask = 3; }),
         Pcm16(from24), 16},
        {"extensible 24 valid bits of 32",
         with(wavfix::Extensible(1, 32, 2), wavfix::IntSamples(ints32, 32),
              [](Wav& w) { w.validBits = 24; }),
         Pcm16(from32), 16},
        {"extensible float, 3 channels",
         with(wavfix::Extensible(3, 32, 3), wavfix::FloatSamples(floats), none), Pcm16(fromFloats),
         16},
        {"extensible 16-bit, 6 channels", with(wavfix::Extensible(1, 16, 6), bytes16, none),
         bytes16, 16},
        {"extensible 8-bit", with(wavfix::Extensible(1, 8, 1), bytes8, none), bytes8, 8},
        {"8 channels of 32 bits: one frame and a quarter",
         with(plain(1, 32, 8), wavfix::IntSamples(ints32, 32), none),
         Pcm16({0, 32767, 32767, -32768, 2, -1, -2, 0}), 16},
    };
    for (const Case& c : cases) {
        TestResetPlatform();
        TestUseManualClock(1000);
        blocksBefore = TestLiveGlobalBlocks();
        auto p = Open(c.wav);
        ASSERT_EQ(p->OpenSound(0), 1) << c.what;
        EXPECT_TRUE(p->layout.Plays()) << c.what << ": " << p->layout.refusal;
        ASSERT_EQ(p->Play(0, 1), 1) << c.what;
        PlayOut();
        ASSERT_FALSE(TestWaveWrites().empty()) << c.what;
        // Taken after PlayOut, when no further write can change the recording under the reference.
        const RecordedWaveWrite& first = TestWaveWrites()[0];
        EXPECT_EQ(first.bits, c.bits) << c.what;
        // Only the sample width is converted. Channels and rate go to the device as the file
        // states them.
        EXPECT_EQ(first.channels, c.wav.channels) << c.what;
        EXPECT_EQ(first.rate, c.wav.rate) << c.what;
        EXPECT_EQ(AllWritten(), c.played) << c.what;
        ExpectIdle(*p);
        EXPECT_TRUE(TestMessageBoxes().empty()) << c.what;
    }
}

// Converted buffers take whole frames of the file: a buffer is made down to them (and up to
// one frame), the position moves by the file's bytes, a sound that ends inside a frame ends
// with the last whole one, and a start inside a frame goes back to the frame's start.
TEST_F(AudioTest, ConvertedBuffersHoldWholeFrames) {
    Wav w;
    w.bits = 24;
    w.dataBytes = 40001; // 13333 frames, two bytes over
    auto p = Open(w);
    ASSERT_EQ(p->Play(0, 1), 1);
    // The usual 16384 bytes hold 5461 frames of 3 bytes, 16383 in all, and each frame becomes one
    // 2-byte sample: 10922 bytes.
    EXPECT_EQ(WriteSizes(), std::vector<size_t>({10922, 10922})); // 16383 bytes of the file each
    ASSERT_TRUE(TestPlayWaveBuffer());
    Pump();
    EXPECT_EQ(p->state->bytePosition, 16383u);
    PlayOut();
    // 7235 bytes are left after two buffers: 2411 frames, which make 4822 bytes, and the two odd
    // bytes are dropped.
    EXPECT_EQ(WriteSizes(), std::vector<size_t>({10922, 10922, 4822}));
    ExpectIdle(*p);
    // ExpectIdle below counts the blocks of one player, so the earlier ones have to be gone by
    // then.
    p.reset();

    // 32-bit stereo in buffers asked to be 4 bytes: one 8-byte frame each.
    Wav stereo;
    stereo.bits = 32;
    stereo.channels = 2;
    // Three frames and five bytes of a fourth, which is not played.
    stereo.dataBytes = 8 * 3 + 5;
    auto q = Open(stereo);
    q->SetUnitMode(2);
    q->SetBuffers(4, 2);
    TestClearWaveWrites();
    ASSERT_EQ(q->Play(0, 1), 1);
    PlayOut();
    // Each 8-byte frame becomes two 16-bit samples, 4 bytes.
    EXPECT_EQ(WriteSizes(), std::vector<size_t>({4, 4, 4}));
    q.reset();

    // From byte 5, inside the second 3-byte frame: from byte 3.
    TestClearWaveWrites();
    Wav small;
    small.bits = 24;
    small.data = wavfix::IntSamples({0x100, 0x200, 0x300, 0x400}, 24);
    auto r = Open(small);
    r->SetUnitMode(2);
    // The seek reports the byte asked for. Going back to the frame's start is left to Play.
    EXPECT_EQ(r->SeekSound(5, 0), 5);
    ASSERT_EQ(r->Play(0, 2), 1);
    PlayOut();
    // Playing from byte 3 skips the first sample, and the second pass starts at the same place.
    EXPECT_EQ(AllWritten(), Pcm16({2, 3, 4, 2, 3, 4}));
    ExpectIdle(*r);
}

// Records that say something the player cannot do are read (so that their owner can say what
// they hold), never played, and not reported: no device is opened and no byte is written.
// Records whose fields make no sound at all are refused as before. The sanitizer build checks
// that no refusal reads past the record.
TEST_F(AudioTest, FormatsThatCannotPlayAreReadButRefusedWithAReason) {
    struct Case {
        const char* what;
        Wav wav;
        const char* because; // part of the refusal; null: OpenSound refuses, with a report
    };
    auto with = [](Wav w, auto change) {
        change(w);
        return w;
    };
    // The block size is given outright because 4 bits in one channel would come to 0 bytes, and
    // the case could then be refused for its block size and not for its tag.
    auto tag = [](uint16_t t, uint16_t bits) {
        Wav w;
        w.tag = t;
        w.bits = bits;
        w.blockAlign = 256;
        return w;
    };
    Wav ext24 = wavfix::Extensible(1, 24, 2);
    // The extension after the first 18 bytes of the record is 22 bytes long, so a record of 30
    // bytes holds 12 of it. In the block size cases the fields contradict each other: two channels
    // of 24 bits need 6 bytes, and one of 16 bits needs 2.
    const Case cases[] = {
        {"Microsoft ADPCM", tag(2, 4), "compressed as Microsoft ADPCM"},
        {"IMA ADPCM", tag(0x11, 4), "compressed as IMA ADPCM"},
        {"mu-law", tag(7, 8), "compressed as mu-law"},
        {"A-law", tag(6, 8), "compressed as A-law"},
        {"MP3, whose bits are 0", tag(0x55, 0), "compressed as MP3"},
        {"PCM of 0 bits", tag(1, 0), nullptr},
        {"an unknown tag", tag(0x1234, 16), "format tag 0x1234"},
        {"ADPCM in an extensible header", wavfix::Extensible(0x11, 4, 1),
         "compressed as IMA ADPCM"},
        {"cbSize short", with(ext24, [](Wav& w) { w.cbSize = 10; }), "cut short (10 of its 22"},
        {"cbSize 0", with(ext24, [](Wav& w) { w.cbSize = 0; }), "cut short (0 of its 22"},
        {"record ends inside its header", with(ext24, [](Wav& w) { w.fmtSize = 30; }),
         "cut short (12 of its 22"},
        {"a GUID of another family", with(ext24, [](Wav& w) { w.unknownGuid = true; }),
         "sub-format the player does not know"},
        {"extensible, no channels", with(ext24, [](Wav& w) { w.channels = 0; }), nullptr},
        {"huge block align", with(ext24, [](Wav& w) { w.blockAlign = 0xFFFF; }),
         "block size of 65535 bytes disagrees with 2 channels of 24 bits"},
        {"block align 0", with(ext24, [](Wav& w) { w.blockAlign = 0; }), "block size of 0"},
        {"16-bit with a block of 1",
         with(Wav{},
              [](Wav& w) {
                  w.bits = 16;
                  w.blockAlign = 1;
              }),
         "block size of 1"},
        {"more valid bits than bits", with(ext24, [](Wav& w) { w.validBits = 32; }),
         "32 valid bits in 24-bit samples"},
        {"20-bit integers", with(Wav{}, [](Wav& w) { w.bits = 20; }), "20-bit integers"},
        {"64-bit floats", with(tag(3, 64), [](Wav& w) { w.blockAlign = 8; }), "64-bit floats"},
    };
    for (const Case& c : cases) {
        TestResetPlatform();
        TestUseManualClock(1000);
        blocksBefore = TestLiveGlobalBlocks();
        auto p = Open(c.wav);
        EXPECT_EQ(p->OpenSound(0), c.because ? 1 : 0) << c.what;
        if (!c.because) {
            ASSERT_EQ(TestMessageBoxes().size(), 1u) << c.what;
            EXPECT_NE(TestMessageBoxes()[0].text.find("File type error"), std::string::npos);
            // Nothing was loaded, so there is no layout to look at.
            continue;
        }
        EXPECT_FALSE(p->layout.Plays()) << c.what;
        EXPECT_NE(std::string(p->layout.refusal).find(c.because), std::string::npos)
            << c.what << ": " << p->layout.refusal;
        EXPECT_EQ(p->Play(0, 1), 0) << c.what;
        EXPECT_EQ(p->Play(0, 0), 0) << c.what;
        // No window means that the refusal came before any part of the playback was set up.
        EXPECT_EQ(p->window, nullptr) << c.what;
        EXPECT_TRUE(TestWaveWrites().empty()) << c.what;
        EXPECT_TRUE(TestMessageBoxes().empty()) << c.what;
        ExpectIdle(*p);
    }
}

// A record cut at the end of a headerless memory stream: what the stream holds is all that
// is read, and a header it lost is refused.
TEST_F(AudioTest, AnExtensibleRecordCutByTheEndOfTheStream) {
    std::vector<uint8_t> record = wavfix::FormatRecord(wavfix::Extensible(3, 32, 1));
    // 18 bytes of plain record and 22 of extension. The lengths below are chosen for this size.
    ASSERT_EQ(record.size(), 40u);
    // Without any of the extension, with 12 bytes of it, with all but one, and whole.
    for (size_t keep : {size_t(18), size_t(30), size_t(39), size_t(40)}) {
        std::vector<uint8_t> bytes(record.begin(), record.begin() + long(keep));
        mAudioWAV p;
        p.OpenMemory(bytes.data(), int32_t(bytes.size()));
        // The caller states a record of 40 bytes each time, however few the stream holds, and
        // opening succeeds all the same.
        ASSERT_EQ(p.OpenSound(40), 1) << keep;
        EXPECT_EQ(p.layout.Plays(), keep == 40) << keep << ": " << p.layout.refusal;
        // That the samples are floats is said only in the extension, so a record that lost part of
        // it must not claim to know.
        EXPECT_EQ(p.layout.isFloat, keep == 40) << keep;
        p.ReleaseFile();
    }
}

} // namespace
