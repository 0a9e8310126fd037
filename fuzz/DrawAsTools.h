// What pyxle-media does with an opened picture, for the fuzz targets of every reader: a target
// of the picture's own size, the target set, every frame sought and drawn until one fails, the
// target let go. The work is bounded by the pixels drawn, not by the size a header claims, so
// that damaged files claiming large pictures still reach the decoders.
#pragma once

#include "graphics/mBitmap.h"
#include "media/mImageBitmap.h"

#include <algorithm>
#include <cstdlib>

namespace fuzz {

// Pixels drawn into targets per input, over all frames.
constexpr int64_t kPixelBudget = int64_t(1) << 23;
// Larger pictures are drawn into a small target (the reader clips them), as a target of their
// size alone would take the whole budget's memory.
constexpr int64_t kMostTargetPixels = int64_t(1) << 21;

// The frames of `frames` that `pixelsPerFrame` allows within the budget, at least one, at most
// `most`.
inline int32_t FramesWithinBudget(int64_t pixelsPerFrame, int32_t frames, int32_t most) {
    int64_t allowed = kPixelBudget / std::max<int64_t>(pixelsPerFrame, 1);
    return int32_t(std::clamp<int64_t>(std::min<int64_t>(allowed, frames), 1, most));
}

// A reader must not keep a target it was told to let go of.
inline void CheckLetGo(const mBitmap& target) {
    if (target.useCount != 0) std::abort();
}

// `depth` is the target's bits per pixel: 8 as the tools use, others to see what a reader
// does when it refuses the target and its caller draws anyway.
inline void DrawAsTools(mImageBitmap& image, int32_t depth = 8) {
    const FrameInfo& f = *image.frameInfo;
    const int64_t pixels = int64_t(f.width) * f.height;
    const bool whole = pixels > 0 && pixels <= kMostTargetPixels;
    mBitmap target;
    if (target.Create(whole ? f.width : 64, whole ? -f.height : -48, depth) != 1) return;
    if (image.SetTarget(&target) != 1) {
        // A careless caller draws into the refused target: refused, or drawn inside it.
        image.Draw(0, 0, nullptr);
        image.SetTarget(nullptr);
        CheckLetGo(target);
        return;
    }
    const int64_t drawn = int64_t(target.info->width) * target.info->height;
    const int32_t frames =
        FramesWithinBudget(std::max(pixels, drawn), image.imageInfo->frames, 256);
    for (int32_t k = 0; k < frames; k++) {
        if (k > 0 && image.SeekFrame(k, 0) != k) break;
        if (image.Draw(0, 0, nullptr) < 0) break;
    }
    image.SetTarget(nullptr);
    CheckLetGo(target);
}

} // namespace fuzz
