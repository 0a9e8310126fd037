// The FLIC reader over arbitrary bytes, on memory and file streams: open, draw every frame
// into an 8-bit target, seek backwards and forwards.
#include "fuzz/FuzzStreams.h"
#include "media/mImageFlic.h"

#include <algorithm>

namespace {

// Larger pictures only make each input slower (a BLACK chunk clears the whole picture);
// the reader's own limit is far above this.
constexpr uint32_t kMaxPixels = 1 << 16;

void CheckDirty(const mImageFlic& image) {
    const FrameInfo* f = image.frameInfo;
    if (f->dirtyLeft < 0 || f->dirtyRight > f->width || f->dirtyTop < 0 ||
        f->dirtyBottom > f->height)
        std::abort();
}

void Exercise(mImageFlic& image) {
    mBitmap target(40, 30, 8);
    if (image.Open() != 1) return;
    image.SetTarget(&target);
    image.SetAutoAdvance(1);
    int32_t frames = std::min(image.imageInfo->frames, 200);
    RECT clip{3, 2, 37, 28};
    for (int32_t i = 0; i < frames; i++) {
        image.Draw(i % 7 - 3, i % 5 - 2, (i & 1) ? &clip : nullptr);
        CheckDirty(image);
    }
    image.SetAutoAdvance(0);
    const int32_t seeks[][2] = {{0, 0}, {frames / 2, 0}, {1, 1}, {1, 2}, {0, 0}, {3, 0}, {2, 0}};
    for (const auto& s : seeks) {
        image.SeekFrame(s[0], s[1]);
        image.Draw(0, 0, nullptr);
        CheckDirty(image);
    }
    image.SetTarget(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TestResetPlatform();
    if (size >= 12 && uint32_t(GetU16(data + 8)) * GetU16(data + 10) > kMaxPixels) return 0;
    FuzzStreams streams(data, size);
    for (bool file : {false, true}) {
        mImageFlic image;
        if (file) image.SetBufferSizes(64, 2048); // refills inside every chunk
        streams.Open(image, file);
        Exercise(image);
        image.Close();
    }
    TestResetPlatform();
    return 0;
}
