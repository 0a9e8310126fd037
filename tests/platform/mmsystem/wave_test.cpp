/*
 * Follows wave buffers through a simulated output device. waveOutWrite records the samples, scaled
 * by the volume, and queues the header; TestPlayWaveBuffer then finishes one buffer at a time, so
 * playing needs no real time or sound. Completion arrives as an MM_WOM_DONE message to the window,
 * and a test has to pump messages before it can see it in the log. Other tests cover the volume,
 * the formats that are refused and a machine with no device.
 */
#include "platform/mmsystem.h"
#include "tests/platform/user/UserTest.h"

#include <cstring>

namespace {

// The block size and byte rate are derived from the other values: 22050 Hz, 2 channels and 16 bits
// give 4 bytes a block and 88200 a second. Nothing is checked, so tests can build formats that
// have to be refused.
WAVEFORMATEX Pcm(DWORD rate, WORD channels, WORD bits) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = WORD(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

class WaveTest : public UserTest {
protected:
    HWND window = nullptr;
    HWAVEOUT device = nullptr;

    void SetUp() override {
        UserTest::SetUp();
        window = Make(0, 0, 0, 0, 0);
        ASSERT_NE(window, nullptr);
    }

    void Open(const WAVEFORMATEX& f) {
        ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &f, DWORD_PTR(window), 0, CALLBACK_WINDOW),
                  MMSYSERR_NOERROR);
    }

    void Pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }

    // This reads the whole log each time, so the headers of earlier pumps are listed again, in
    // order of arrival.
    std::vector<LPARAM> Done() {
        std::vector<LPARAM> headers;
        for (const Received& r : log)
            if (r.message == MM_WOM_DONE) {
                EXPECT_EQ(r.wParam, WPARAM(device));
                headers.push_back(r.lParam);
            }
        return headers;
    }
};

// The header points into the buffer's own bytes. A copied Buffer would still point at the
// original's, and a Buffer has to stay alive while the device has it queued.
struct Buffer {
    std::vector<char> bytes;
    WAVEHDR header{};
    explicit Buffer(std::vector<char> b) : bytes(std::move(b)) {
        header.lpData = bytes.data();
        header.dwBufferLength = DWORD(bytes.size());
    }
};

TEST_F(WaveTest, BuffersAreRecordedInOrderAndComeBackDoneOnlyWhenPlayed) {
    Open(Pcm(22050, 2, 16));
    Buffer a({1, 2, 3, 4}), b({5, 6, 7, 8, 9, 10, 11, 12});
    for (Buffer* x : {&a, &b}) {
        ASSERT_EQ(waveOutPrepareHeader(device, &x->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(device, &x->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(TestWaveWrites().size(), 2u);
    EXPECT_EQ(TestWaveWrites()[0].samples, std::vector<uint8_t>({1, 2, 3, 4}));
    EXPECT_EQ(TestWaveWrites()[1].samples.size(), 8u);
    EXPECT_EQ(TestWaveWrites()[0].rate, 22050u);
    EXPECT_EQ(TestWaveWrites()[0].channels, 2);
    EXPECT_EQ(TestWaveWrites()[0].bits, 16);
    // A queued header can't be unprepared, nor the device closed, until the buffer has been played
    // or handed back by a reset.
    EXPECT_EQ(waveOutUnprepareHeader(device, &a.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);

    Pump();
    EXPECT_TRUE(Done().empty()); // nothing has played yet
    // One call finishes only the oldest buffer, so `a` is done while `b` still waits.
    ASSERT_TRUE(TestPlayWaveBuffer());
    Pump();
    EXPECT_EQ(Done(), std::vector<LPARAM>({LPARAM(&a.header)}));
    EXPECT_TRUE(a.header.dwFlags & WHDR_DONE);
    EXPECT_FALSE(b.header.dwFlags & WHDR_DONE);

    // A reset hands back what is still queued; then the device closes.
    EXPECT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    Pump();
    EXPECT_EQ(Done(), std::vector<LPARAM>({LPARAM(&a.header), LPARAM(&b.header)}));
    // The reset emptied the queue, so there is nothing left to play.
    EXPECT_FALSE(TestPlayWaveBuffer());
    EXPECT_EQ(waveOutUnprepareHeader(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveTest, APausedDevicePlaysNothingUntilRestarted) {
    Open(Pcm(11025, 1, 8));
    Buffer a({char(0x80), char(0x90)});
    waveOutPrepareHeader(device, &a.header, sizeof(WAVEHDR));
    waveOutWrite(device, &a.header, sizeof(WAVEHDR));
    EXPECT_EQ(waveOutPause(device), MMSYSERR_NOERROR);
    // The buffer stays queued while the device is paused, and the same buffer plays after the
    // restart.
    EXPECT_FALSE(TestPlayWaveBuffer());
    EXPECT_EQ(waveOutRestart(device), MMSYSERR_NOERROR);
    EXPECT_TRUE(TestPlayWaveBuffer());
}

TEST_F(WaveTest, TheVolumeScalesEachChannelOfTheSamples) {
    Open(Pcm(22050, 2, 16));
    // The low word is the left volume and the high word the right: about a half and a quarter of
    // 0xFFFF. Set through a null handle, it also holds for the device that is already open.
    ASSERT_EQ(waveOutSetVolume(HWAVEOUT(nullptr), MAKELONG(0x8000, 0x4000)), MMSYSERR_NOERROR);
    DWORD v = 0;
    ASSERT_EQ(waveOutGetVolume(device, &v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, DWORD(MAKELONG(0x8000, 0x4000)));
    // Left 1000, right -1000, then the extremes.
    Buffer a(
        {char(0xE8), char(0x03), char(0x18), char(0xFC), char(0xFF), char(0x7F), 0, char(0x80)});
    waveOutPrepareHeader(device, &a.header, sizeof(WAVEHDR));
    waveOutWrite(device, &a.header, sizeof(WAVEHDR));
    const std::vector<uint8_t>& s = TestWaveWrites().at(0).samples;
    // Samples are little-endian, so the low byte comes first: E8 03 is 0x03E8, or 1000.
    auto at = [&](int i) { return int16_t(uint16_t(s[2 * i] | s[2 * i + 1] << 8)); };
    // The division truncates toward zero: 1000 * 32768 / 65535 gives 500, and -1000 * 16384 /
    // 65535 gives -250.
    EXPECT_EQ(at(0), 1000 * 0x8000 / 0xFFFF);
    EXPECT_EQ(at(1), -1000 * 0x4000 / 0xFFFF);
    EXPECT_EQ(at(2), 32767 * 0x8000 / 0xFFFF);
    EXPECT_EQ(at(3), -32768 * 0x4000 / 0xFFFF);
    EXPECT_EQ(std::memcmp(a.bytes.data(), "\xE8\x03", 2), 0); // the caller's buffer stays

    // 8-bit samples are unsigned around 128; one volume for both channels where the device
    // has only one.
    TestSetWaveCaps(WAVE_FORMAT_1M08, WAVECAPS_VOLUME);
    waveOutSetVolume(HWAVEOUT(nullptr), MAKELONG(0x8000, 0x1234));
    waveOutGetVolume(HWAVEOUT(nullptr), &v);
    EXPECT_EQ(v, DWORD(MAKELONG(0x8000, 0x8000)));
    HWAVEOUT mono = nullptr;
    WAVEFORMATEX f = Pcm(11025, 1, 8);
    ASSERT_EQ(waveOutOpen(&mono, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    Buffer b({char(0), char(128), char(255)});
    waveOutPrepareHeader(mono, &b.header, sizeof(WAVEHDR));
    waveOutWrite(mono, &b.header, sizeof(WAVEHDR));
    // Each sample is scaled by its distance from 128: 0 is -128, which becomes -64 and gives 64;
    // 255 is 127, which becomes 63 and gives 191. Silence at 128 stays put.
    EXPECT_EQ(TestWaveWrites().at(1).samples, std::vector<uint8_t>({64, 128, 191}));
}

TEST_F(WaveTest, FormatsThatCannotPlayAreRefused) {
    struct Case {
        const char* what;
        WAVEFORMATEX format;
    };
    WAVEFORMATEX odd = Pcm(22050, 2, 16);
    // Two channels of 16 bits need a block of 4 bytes, so 3 contradicts the other fields.
    odd.nBlockAlign = 3;
    WAVEFORMATEX tag = Pcm(22050, 2, 16);
    tag.wFormatTag = 2;
    for (const Case& c : {Case{"no channels", Pcm(22050, 0, 16)}, Case{"no bits", Pcm(22050, 1, 0)},
                          Case{"24 bits", Pcm(22050, 1, 24)}, Case{"rate 0", Pcm(0, 1, 8)},
                          Case{"rate 4e9", Pcm(4000000000u, 1, 8)}, Case{"odd block", odd},
                          Case{"not PCM", tag}, Case{"9 channels", Pcm(8000, 9, 8)},
                          Case{"rate 1", Pcm(1, 1, 8)}, Case{"rate 999", Pcm(999, 2, 16)}}) {
        HWAVEOUT h = nullptr;
        EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &c.format, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT)
            << c.what;
    }
    // Together with the refused 999 above, 1000 pins down the lowest rate that is taken.
    for (uint32_t rate : {1000u, 8000u, 44100u, 384000u}) {
        WAVEFORMATEX good = Pcm(rate, 2, 16);
        // WAVE_FORMAT_QUERY only asks whether the format would do. No device is opened, so the
        // handle pointer may be null and nothing needs closing.
        EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &good, 0, 0, WAVE_FORMAT_QUERY),
                  MMSYSERR_NOERROR)
            << rate;
    }
}

TEST_F(WaveTest, AMachineWithoutWaveOutputHasNoDevice) {
    TestSetWaveDevices(0);
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    WAVEOUTCAPSA caps;
    // WAVE_MAPPER has to fail as well, since there is no device for it to choose.
    EXPECT_NE(waveOutGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps), MMSYSERR_NOERROR);
    WAVEFORMATEX f = Pcm(22050, 1, 8);
    EXPECT_NE(waveOutOpen(&device, WAVE_MAPPER, &f, DWORD_PTR(window), 0, CALLBACK_WINDOW),
              MMSYSERR_NOERROR);
}

} // namespace
