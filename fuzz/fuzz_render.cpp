// Render parameters over arbitrary text, read against the small pictures of
// fuzz/fixtures/render (named from the repository's root, where the smoke run starts): the
// nodes stay within their bound, every frame draws inside its target, and the image gives back
// every block and bitmap it made; what it makes is also drawn as pyxle-media draws it.
#include "engine/mImageRenderList.h"
#include "fuzz/DrawAsTools.h"
#include "fuzz/FuzzStreams.h"
#include "platform/testing.h"

#include <cstdlib>

namespace {

void ExerciseFrames(mImageRenderList& image) {
    if (image.imageInfo->frames > mImageRenderList::kMaxNodes) std::abort();
    mBitmap target(40, 30, 8);
    image.SetTarget(&target);
    image.EnableTransparency(image.imageInfo->frames & 1);
    RECT clip{3, 2, 37, 28};
    for (int32_t i = 0; i < std::min(image.imageInfo->frames, 8); i++) {
        image.SeekFrame(i, 0);
        const FrameInfo& f = *image.frameInfo;
        if (f.width <= 0 || f.height <= 0 || f.dirtyLeft < 0 || f.dirtyRight > f.width ||
            f.dirtyTop < 0 || f.dirtyBottom > f.height)
            std::abort();
        image.Draw(i % 7 - 3, i % 5 - 2, (i & 1) ? &clip : nullptr);
    }
    const int32_t seeks[][2] = {{0, 0}, {1, 1}, {1, 2}, {-1, 1}, {4095, 0}};
    for (const auto& s : seeks) image.SeekFrame(s[0], s[1]);
    delete image.CreateBitmap(0);
    image.SetTarget(nullptr);
    fuzz::CheckLetGo(target);
}

// As pyxle-media draws a render list: every frame at the top-left of a target of the largest
// frame's size.
void DrawAsTool(mImageRenderList& image) {
    const int32_t width = image.imageInfo->imageWidth, height = image.imageInfo->imageHeight;
    mBitmap target;
    if (target.Create(width, -height, 8) != 1) return;
    if (image.SetTarget(&target) == 1) {
        const int32_t frames =
            fuzz::FramesWithinBudget(int64_t(width) * height, image.imageInfo->frames, 256);
        for (int32_t k = 0; k < frames; k++) {
            RECT all{0, 0, width, height};
            target.FillRects(0, &all, 1);
            if ((k > 0 && image.SeekFrame(k, 0) != k) || image.Draw(0, 0, nullptr) < 0) break;
        }
    }
    image.SetTarget(nullptr);
    fuzz::CheckLetGo(target);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TestResetPlatform();
    size_t blocks = TestLiveGlobalBlocks();
    FuzzStreams streams(data, size);
    for (bool file : {false, true}) {
        mFile stream;
        if (file) stream.SetBufferSizes(256, 160);
        streams.Open(stream, file);
        {
            mImageRenderList image;
            if (image.ReadRenderParameters(&stream) == 1 && image.imageInfo->frames > 0) {
                image.SeekFrame(0, 0);
                DrawAsTool(image);
            }
            ExerciseFrames(image);
        }
        stream.Close();
        if (TestLiveGlobalBlocks() != blocks) std::abort(); // a node bitmap was kept
    }
    TestResetPlatform();
    return 0;
}
