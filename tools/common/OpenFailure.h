// What to tell the user when a reader refused a file without a report of its own: the AVI
// reader says nothing when a header is missing or no decompressor takes the video.
#pragma once

#include "media/mImageAVI.h"

#include <string>

// Why `image`, whose Open failed without a report, could not be opened.
inline std::string WhyNotOpened(mImageBitmap* image) {
    if (auto* movie = dynamic_cast<mImageAVI*>(image)) {
        if (movie->videoFormat && !movie->decompressor) {
            const BITMAPINFOHEADER& h = movie->videoFormat->bmiHeader;
            std::string compression;
            for (int i = 0; i < 4; i++) {
                char c = char(h.biCompression >> (8 * i));
                compression += c >= ' ' && c <= '~' ? c : '?';
            }
            if (h.biCompression == 0) compression = "none";
            return "no decompressor here takes its video (compression " + compression + ", " +
                   std::to_string(h.biBitCount) + " bits)";
        }
        return "not an AVI movie the reader can open (a header or stream list is missing or "
               "damaged)";
    }
    return "the reader could not open it";
}

// What to tell the user when frame `frame` could not be decoded and the reader said nothing.
inline std::string WhyNotDecoded(int32_t frame) {
    return "frame " + std::to_string(frame) + " cannot be decoded (its data is missing or damaged)";
}
