// The WAV player through the recording device: buffers written in order, played when the test
// says, and the player's state after every step.
#include "media/mAudioWAV.h"
#include "tests/support/PlatformTest.h"
#include "writers/WavFixtures.h"

#include <memory>

namespace {

using wavfix::Wav;

class AudioTest : public PlatformTest {
protected:
    TempDir dir;
    size_t blocksBefore = 0;

    void SetUp() override {
        PlatformTest::SetUp();
        blocksBefore = TestLiveGlobalBlocks();
    }

    std::unique_ptr<mAudioWAV> Open(const Wav& w) { return OpenBytes(wavfix::Make(w)); }

    std::unique_ptr<mAudioWAV> OpenBytes(const std::vector<uint8_t>& bytes) {
        auto player = std::make_unique<mAudioWAV>();
        std::string path = dir.Write("sound.wav", bytes);
        EXPECT_EQ(player->OpenFile(path.c_str(), 0), 1);
        return player;
    }

    static void Pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }

    // Plays buffer after buffer until the device has none; how many it played.
    static int PlayOut(int most = 1000) {
        int n = 0;
        while (n < most && TestPlayWaveBuffer()) {
            Pump();
            n++;
        }
        return n;
    }

    static std::vector<size_t> WriteSizes() {
        std::vector<size_t> sizes;
        for (const RecordedWaveWrite& w : TestWaveWrites()) sizes.push_back(w.samples.size());
        return sizes;
    }

    static std::vector<uint8_t> AllWritten() {
        std::vector<uint8_t> all;
        for (const RecordedWaveWrite& w : TestWaveWrites())
            all.insert(all.end(), w.samples.begin(), w.samples.end());
        return all;
    }

    // The player is idle again and holds no more memory than a loaded format.
    void ExpectIdle(const mAudioWAV& p) {
        EXPECT_EQ(p.state->playing, 0);
        EXPECT_EQ(p.state->paused, 0);
        EXPECT_EQ(p.state->bytePosition, 0u);
        EXPECT_EQ(p.device, nullptr);
        EXPECT_EQ(p.window, nullptr);
        EXPECT_EQ(p.firstBuffer, nullptr);
        EXPECT_EQ(TestQueuedWaveBuffers(), 0u);
        EXPECT_EQ(TestLiveGlobalBlocks(), blocksBefore + (p.formatBlock ? 1 : 0) + 1);
    }
};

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

    TestSetWaveCaps(WAVE_FORMAT_1M08 | WAVE_FORMAT_2S08, WAVECAPS_VOLUME);
    mAudioWAV some;
    EXPECT_EQ(some.state->deviceRate, 22050);
    EXPECT_EQ(some.state->deviceBits, 8);
    EXPECT_EQ(some.state->deviceChannels, 2);
    EXPECT_EQ(some.state->volumeCaps, 1u);
}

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
    HWND window = p->window;
    EXPECT_EQ(PlayOut(), 1);
    EXPECT_FALSE(IsWindow(window));
    ExpectIdle(*p);
    EXPECT_TRUE(TestMessageBoxes().empty());

    // It plays again from the start; repeated, it keeps two buffers so that the next pass is
    // at the device before the last one ends.
    TestClearWaveWrites();
    ASSERT_EQ(p->Play(0, 3), 1);
    EXPECT_EQ(WriteSizes(), std::vector<size_t>({4000, 4000}));
    EXPECT_EQ(PlayOut(), 3);
    EXPECT_EQ(WriteSizes(), std::vector<size_t>({4000, 4000, 4000}));
    ExpectIdle(*p);
}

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

TEST_F(AudioTest, EndlessPlayGoesOnUntilStopped) {
    Wav w;
    w.dataBytes = 40000;
    auto p = Open(w);
    ASSERT_EQ(p->Play(0, 0), 1);
    EXPECT_EQ(PlayOut(30), 30);
    EXPECT_EQ(p->state->playing, 1);
    EXPECT_EQ(WriteSizes()[29], 7232u); // pass after pass of 16384, 16384, 7232
    EXPECT_EQ(p->Stop(), 1);
    ExpectIdle(*p);
    EXPECT_EQ(p->Stop(), 1);
}

TEST_F(AudioTest, PlayWhilePlayingChangesNothingAndResumesAfterPause) {
    Wav w;
    w.dataBytes = 40000;
    auto p = Open(w);
    EXPECT_EQ(p->Pause(), 0); // nothing plays
    ASSERT_EQ(p->Play(0, 1), 1);
    EXPECT_EQ(p->Play(0, 1), 0);
    EXPECT_EQ(WriteSizes().size(), 2u);
    EXPECT_EQ(p->Pause(), 1);
    EXPECT_EQ(p->Pause(), 1);
    EXPECT_EQ(p->state->paused, 1);
    EXPECT_FALSE(TestPlayWaveBuffer());
    EXPECT_EQ(p->Play(0, 1), 1);
    EXPECT_EQ(p->state->paused, 0);
    EXPECT_EQ(PlayOut(), 3);
    EXPECT_EQ(AllWritten(), wavfix::Samples(0, 40000));
    ExpectIdle(*p);
}

TEST_F(AudioTest, SeekInMillisecondsSetsWhereEveryPassStarts) {
    Wav w;
    w.channels = 2;
    w.bits = 16;
    w.dataBytes = 60000;
    auto p = Open(w);
    EXPECT_EQ(p->SeekSound(500, 0), 500);
    EXPECT_EQ(p->state->bytePosition, 44100u);
    ASSERT_EQ(p->Play(0, 2), 1);
    EXPECT_EQ(p->SeekSound(0, 0), 0); // refused while playing
    EXPECT_EQ(p->state->bytePosition, 44100u);
    PlayOut();
    std::vector<uint8_t> tail = wavfix::Samples(44100, 60000 - 44100);
    std::vector<uint8_t> twice = tail;
    twice.insert(twice.end(), tail.begin(), tail.end());
    EXPECT_EQ(AllWritten(), twice);
    ExpectIdle(*p);

    // From the end, and on from there, in bytes.
    p->SetUnitMode(2);
    EXPECT_EQ(p->SeekSound(1000, 2), 59000);
    EXPECT_EQ(p->SeekSound(-500, 1), 58500);
}

TEST_F(AudioTest, VolumeWordsFollowTheDevicesVolumeControl) {
    struct Case {
        DWORD support;
        int32_t result;
        uint16_t left, right;
    };
    for (const Case& c : {Case{WAVECAPS_VOLUME | WAVECAPS_LRVOLUME, 1, 32768, 16384},
                          Case{WAVECAPS_VOLUME, 1, 24576, 24576}, Case{0, 0, 0, 0}}) {
        TestResetPlatform();
        TestSetWaveCaps(WAVE_FORMAT_4S16, c.support);
        mAudioWAV p;
        EXPECT_EQ(p.SetVolume(32768, 16384), c.result) << c.support;
        EXPECT_EQ(p.state->volumeLeft, c.left) << c.support;
        EXPECT_EQ(p.state->volumeRight, c.right) << c.support;
        if (c.result) {
            DWORD v = 0;
            waveOutGetVolume(HWAVEOUT(nullptr), &v);
            EXPECT_EQ(v, DWORD(c.right) << 16 | c.left);
        }
    }
}

TEST_F(AudioTest, NothingPlaysOnAMachineWithoutWaveOutput) {
    TestSetWaveDevices(0);
    auto p = Open(Wav{});
    EXPECT_EQ(p->state->soundTag, 0u);
    EXPECT_EQ(p->Play(0, 1), 0);
    EXPECT_EQ(p->SetVolume(1, 1), 0);
    EXPECT_TRUE(TestWaveWrites().empty());
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(AudioTest, ANotificationFromAForeignDeviceEndsThePlayback) {
    Wav w;
    w.dataBytes = 40000;
    auto p = Open(w);
    ASSERT_EQ(p->Play(0, 0), 1);
    HWAVEOUT other = nullptr;
    WAVEFORMATEX f{1, 1, 8000, 8000, 1, 8, 0};
    ASSERT_EQ(waveOutOpen(&other, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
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
        TestPlayWaveBuffer();
        // Released while playing: the stream closes when the sound ends.
        p->ReleaseFile();
        EXPECT_EQ(p->closePending, 1);
        EXPECT_EQ(p->info->isOpen, 1);
        PlayOut();
        EXPECT_EQ(p->info->isOpen, 0);
        EXPECT_EQ(p->formatBlock, nullptr);
        EXPECT_EQ(AllWritten(), wavfix::Samples(0, 40000));
    }
    {
        auto p = Open(Wav{});
        ASSERT_EQ(p->Play(0, 0), 1);
    }
    EXPECT_EQ(TestQueuedWaveBuffers(), 0u);
    EXPECT_EQ(TestLiveGlobalBlocks(), blocksBefore);
    EXPECT_TRUE(TestMessageBoxes().empty());
    Pump(); // nothing is left to notify
}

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
    std::vector<uint8_t> fromB;
    for (const RecordedWaveWrite& x : TestWaveWrites())
        if (x.output != TestWaveWrites()[0].output)
            fromB.insert(fromB.end(), x.samples.begin(), x.samples.end());
    EXPECT_EQ(fromB, wavfix::Samples(0, 20000));
}

TEST_F(AudioTest, EveryFailedAllocationLeavesTheSoundIdleAndNothingHeld) {
    for (int n = 1;; n++) {
        ASSERT_LT(n, 20);
        TestResetPlatform();
        TestUseManualClock(1000);
        blocksBefore = TestLiveGlobalBlocks();
        Wav w;
        w.dataBytes = 40000;
        auto p = Open(w);
        TestFailAllocation(n);
        int32_t played = p->Play(0, 1);
        TestFailAllocation(0);
        if (played == 1) {
            PlayOut();
            EXPECT_EQ(AllWritten(), wavfix::Samples(0, 40000));
            break;
        }
        EXPECT_EQ(p->state->playing, 0) << n;
        EXPECT_EQ(p->firstBuffer, nullptr) << n;
        EXPECT_FALSE(p->window && IsWindow(p->window)) << n;
        for (const RecordedMessageBox& box : TestMessageBoxes())
            EXPECT_EQ(box.caption + "|" + box.text.substr(0, 13), "mAudioWAV|Out of memory") << n;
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
    EXPECT_EQ(p.format->lengthBytes, -1);
    EXPECT_EQ(p.format->rate, 8000u);
    p.SetUnitMode(2);
    p.SetBuffers(301, 3); // made up to 304
    ASSERT_EQ(p.Play(0, 1), 1);
    PlayOut();
    EXPECT_EQ(WriteSizes(), std::vector<size_t>({304, 304, 304, 88}));
    EXPECT_EQ(AllWritten(), samples);
    EXPECT_EQ(p.state->playing, 0);
    p.ReleaseFile();
}

TEST_F(AudioTest, ReadWriteAndTheHeaderWriter) {
    auto p = Open(Wav{});
    ASSERT_EQ(p->OpenSound(0), 1);
    EXPECT_EQ(p->dataStart, 44);
    p->SetUnitMode(1);
    uint8_t got[10] = {};
    EXPECT_EQ(p->ReadSound(got, 10), 10);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 10), wavfix::Samples(0, 10));
    EXPECT_EQ(p->SelectTrack(3), 0);
    EXPECT_EQ(p->WriteSoundHeader(0), 0);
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
    auto with = [](auto change) {
        Wav w;
        change(w);
        return w;
    };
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
             w.dataBytes = 4001;
         }),
         1, false, 1, 4000},
        {"a list first, a long format", with([](Wav& w) {
             w.listBefore = true;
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
        TestClearMessageBoxes();
        EXPECT_EQ(p->Play(0, 1), c.plays) << c.what;
        PlayOut(100);
        EXPECT_EQ(AllWritten().size(), c.written) << c.what;
        EXPECT_EQ(p->state->playing, 0) << c.what;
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
            EXPECT_EQ(p->Play(0, 0), 0) << what;
            PlayOut(100);
            EXPECT_TRUE(TestWaveWrites().empty()) << what;
            EXPECT_EQ(p->waveFormat, nullptr) << what;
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

} // namespace
