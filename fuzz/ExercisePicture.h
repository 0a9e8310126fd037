// What the still-picture fuzz targets do with a reader over arbitrary bytes, on a memory
// stream and on a file stream with a small buffer: open, draw placed and clipped into an
// 8-bit target, step through the frames (a DCX's pages) and back, then draw as pyxle-media
// does; every block the reader made is given back when it closes.
#pragma once

#include "fuzz/DrawAsTools.h"
#include "fuzz/FuzzStreams.h"
#include "media/mImageBitmap.h"

#include <algorithm>

// Few draws: each draw of a picture deeper than 8 bits builds the 4096-entry conversion table.
inline void ExercisePicture(mImageBitmap& image) {
    mBitmap target(40, 30, 8);
    image.SetTarget(&target);
    RECT clip{3, 2, 37, 28};
    int32_t frames = std::min(image.imageInfo->frames, 6);
    for (int32_t i = 0; i < std::max(frames, 1); i++) {
        if (i > 0) image.SeekFrame(i, 0);
        image.Draw(i % 7 - 3, i % 5 - 2, (i & 1) ? &clip : nullptr);
    }
    const int32_t seeks[][2] = {{0, 0}, {1, 1}, {1, 2}, {-1, 1}, {1023, 0}};
    for (const auto& s : seeks) image.SeekFrame(s[0], s[1]);
    image.Draw(-9, 4, &clip);
    image.SetTarget(nullptr);
    fuzz::CheckLetGo(target);
}

template <class Reader> int FuzzPicture(const uint8_t* data, size_t size) {
    TestResetPlatform();
    const size_t blocks = TestLiveGlobalBlocks();
    FuzzStreams streams(data, size);
    const int32_t depth = size > 0 && data[size - 1] % 8 == 7 ? 24 : 8;
    for (bool file : {false, true}) {
        {
            Reader image;
            if (file) image.SetBufferSizes(64, 64); // refills inside every row
            streams.Open(image, file);
            if (image.Open() == 1) {
                ExercisePicture(image);
                image.SeekFrame(0, 0);
                fuzz::DrawAsTools(image, depth);
            }
            image.Close();
        }
        if (TestLiveGlobalBlocks() != blocks) std::abort(); // a block outlived the reader
    }
    TestResetPlatform();
    return 0;
}
