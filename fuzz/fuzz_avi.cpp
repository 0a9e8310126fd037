// The AVI reader over arbitrary bytes: the headers, every frame drawn (clipped into a small
// target) while the sound plays through the recording device, and seeks forward, back and
// through the index, then every frame as pyxle-media draws them, on memory and file streams.
#include "fuzz/DrawAsTools.h"
#include "fuzz/FuzzStreams.h"
#include "media/mImageAVI.h"
#include "platform/user.h"

namespace {

constexpr int32_t kMostFrames = 64;

void PumpSound() {
    TestPlayWaveBuffer();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TestResetPlatform();
    TestUseManualClock(0);
    const size_t blocks = TestLiveGlobalBlocks();
    FuzzStreams streams(data, size);
    uint8_t seek = size > 0 ? data[size - 1] : 0;
    for (bool file : {false, true}) {
        mBitmap screen;
        if (screen.Create(48, 40, 8) != 1) std::abort();
        {
            mImageAVI movie;
            streams.Open(movie, file);
            movie.SetTarget(&screen);
            if (movie.Open() == 1) {
                movie.Play(0, 1);
                int32_t frames = std::min(movie.imageInfo->frames, kMostFrames);
                for (int32_t k = 0; k < frames; k++) {
                    movie.SeekFrame(k, 0);
                    movie.Draw(k % 7 - 3, k % 5 - 2, nullptr);
                    PumpSound();
                }
                movie.Stop();
                RECT clip{2, 3, 30, 20};
                movie.SeekFrame(seek, 0); // far forward: through the index
                movie.Draw(10, 10, &clip);
                movie.SeekFrame(1, 0); // back: from the first chunk
                movie.Draw(0, 0, nullptr);
                movie.SeekFrame(-int32_t(seek % 9), 1);
                movie.SeekFrame(seek % 4, 2);
                movie.Draw(-20, -20, nullptr);
                movie.SeekFrame(0, 0);
                fuzz::DrawAsTools(movie, seek % 8 == 7 ? 24 : 8);
            }
            movie.SetTarget(nullptr);
            fuzz::CheckLetGo(screen);
        }
        if (TestLiveGlobalBlocks() != blocks + 1) std::abort(); // only the screen's block
        TestClearMessageBoxes();
    }
    TestResetPlatform();
    return 0;
}
