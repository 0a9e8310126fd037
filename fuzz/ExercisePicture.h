// What the still-picture fuzz targets do with a reader over arbitrary bytes, on a memory
// stream and on a file stream with a small buffer: open, draw placed and clipped into an
// 8-bit target, step through the frames (a DCX's pages) and back.
#pragma once

#include "fuzz/FuzzStreams.h"
#include "media/mImageBitmap.h"

#include <algorithm>

// Few draws: each draw of a picture deeper than 8 bits builds the 4096-entry conversion table.
inline void ExercisePicture(mImageBitmap& image) {
    mBitmap target(40, 30, 8);
    if (image.Open() != 1) return;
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
}

template <class Reader> int FuzzPicture(const uint8_t* data, size_t size) {
    TestResetPlatform();
    FuzzStreams streams(data, size);
    for (bool file : {false, true}) {
        Reader image;
        if (file) image.SetBufferSizes(64, 64); // refills inside every row
        streams.Open(image, file);
        ExercisePicture(image);
        image.Close();
    }
    TestResetPlatform();
    return 0;
}
