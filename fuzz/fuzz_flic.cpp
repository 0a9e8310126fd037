// The FLIC reader over arbitrary bytes, on memory and file streams: open, draw frames into an
// 8-bit target as a sprite does (placed, clipped, advancing by itself), seek backwards and
// forwards, then as pyxle-media does (every frame into a target of the picture's size, or one
// of another depth that the reader refuses).
#include "fuzz/DrawAsTools.h"
#include "fuzz/FuzzStreams.h"
#include "media/mImageFlic.h"

namespace {

void CheckDirty(const mImageFlic& image) {
    const FrameInfo* f = image.frameInfo;
    if (f->dirtyLeft < 0 || f->dirtyRight > f->width || f->dirtyTop < 0 ||
        f->dirtyBottom > f->height)
        std::abort();
}

void DrawAsSprite(mImageFlic& image) {
    mBitmap target(40, 30, 8);
    image.SetTarget(&target);
    image.SetAutoAdvance(1);
    // Every frame decodes into a picture of the stated size.
    const int64_t pixels = int64_t(image.frameInfo->width) * image.frameInfo->height;
    const int32_t frames = fuzz::FramesWithinBudget(pixels, image.imageInfo->frames, 200);
    RECT clip{3, 2, 37, 28};
    for (int32_t i = 0; i < frames; i++) {
        image.Draw(i % 7 - 3, i % 5 - 2, (i & 1) ? &clip : nullptr);
        CheckDirty(image);
    }
    image.SetAutoAdvance(0);
    // Within the frames drawn, so that a seek decodes no more than they did.
    const int32_t seeks[] = {0, frames / 2, 1, frames - 1, 0, 3 % frames, 2 % frames};
    for (int32_t s : seeks) {
        image.SeekFrame(s, 0);
        image.Draw(0, 0, nullptr);
        CheckDirty(image);
    }
    image.SeekFrame(1, 1);
    image.Draw(0, 0, &clip);
    image.SetTarget(nullptr);
    fuzz::CheckLetGo(target);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TestResetPlatform();
    const size_t blocks = TestLiveGlobalBlocks();
    FuzzStreams streams(data, size);
    const int32_t depth = size > 0 && data[size - 1] % 8 == 7 ? 24 : 8;
    for (bool file : {false, true}) {
        {
            mImageFlic image;
            if (file) image.SetBufferSizes(64, 2048); // refills inside every chunk
            streams.Open(image, file);
            if (image.Open() == 1) {
                DrawAsSprite(image);
                fuzz::DrawAsTools(image, depth);
            }
            image.Close();
        }
        if (TestLiveGlobalBlocks() != blocks) std::abort(); // a block outlived the reader
    }
    TestResetPlatform();
    return 0;
}
