// The WAV player over arbitrary bytes: the format read as a RIFF "WAVE" form or headerless,
// then played to the end through the recording device, on memory and file streams.
#include "fuzz/FuzzStreams.h"
#include "media/mAudioWAV.h"
#include "platform/user.h"

namespace {

// Plays buffer after buffer until the player is idle; the number of buffers is bounded by the
// data, as every buffer but the last of a pass takes a full buffer's worth of it.
void PlayOut(mAudioWAV& player, size_t size) {
    size_t most = 2 * (size / 16 + 8);
    for (size_t n = 0; player.state->playing; n++) {
        if (n > most) std::abort(); // a playback that never ends
        TestPlayWaveBuffer();
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TestResetPlatform();
    TestUseManualClock(0);
    FuzzStreams streams(data, size);
    for (bool file : {false, true}) {
        mAudioWAV player;
        streams.Open(player, file);
        player.SetUnitMode(2);
        player.SetBuffers(64 + (size > 0 ? data[0] : 0), 2);
        int32_t hint = size > 1 ? data[1] % 40 : 0;
        if (player.OpenSound(hint) == 1) {
            player.SeekSound(size > 2 ? data[2] : 0, 0);
            if (player.Play(0, 2) == 1) PlayOut(player, size);
            if (player.Play(0, 1) == 1) {
                player.Pause();
                player.Play(0, 1);
                TestPlayWaveBuffer();
                player.Stop();
            }
        }
        TestClearMessageBoxes();
    }
    TestResetPlatform();
    return 0;
}
