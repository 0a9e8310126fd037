// What to tell the user when a reader refused a file without a report of its own: the AVI
// reader says nothing when a header is missing or no decompressor takes the video.
#pragma once

#include "media/mImageAVI.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace openfailure {

inline std::string Hex4(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x", unsigned(v));
    return text;
}

// The colour mask k (red, green, blue) that follows a plain header, where bit fields keep them.
inline uint32_t Mask(const BITMAPINFO& format, int k) {
    const RGBQUAD& q = format.bmiColors[k]; // the format's block holds a whole colour table
    return uint32_t(q.rgbBlue) | uint32_t(q.rgbGreen) << 8 | uint32_t(q.rgbRed) << 16 |
           uint32_t(q.rgbReserved) << 24;
}

// Whether the manager's decompressor of uncompressed video reads this format itself.
inline bool UncompressedReads(const BITMAPINFOHEADER& h) {
    HIC hic = ICOpen(ICTYPE_VIDEO, 0, ICMODE_FASTDECOMPRESS);
    if (!hic) return false;
    bool reads = ICSendMessage(hic, ICM_DECOMPRESS_QUERY, UINT_PTR(&h), 0) == ICERR_OK;
    ICClose(hic);
    return reads;
}

// Why no decompressor took the movie's video, in words.
inline std::string WhyNoDecompressor(const mImageAVI& movie) {
    const BITMAPINFOHEADER& h = movie.videoFormat->bmiHeader;
    const FrameInfo& f = *movie.frameInfo;
    const std::string bits = std::to_string(h.biBitCount);
    if (h.biWidth != f.width || h.biHeight == INT32_MIN || std::abs(h.biHeight) != f.height) {
        return "its video's format is " + std::to_string(h.biWidth) + "x" +
               std::to_string(h.biHeight == INT32_MIN ? 0 : std::abs(h.biHeight)) +
               " where the movie's header says " + std::to_string(f.width) + "x" +
               std::to_string(f.height);
    }
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) {
        std::string compression;
        for (int i = 0; i < 4; i++) {
            char c = char(h.biCompression >> (8 * i));
            compression += c >= ' ' && c <= '~' ? c : '?';
        }
        return "no decompressor here takes its video (compression " + compression + ", " + bits +
               " bits)";
    }
    if (UncompressedReads(h)) {
        return "its video is uncompressed " + bits +
               "-bit, which the reader shows, but its stream header names the handler of "
               "another compression";
    }
    if (h.biSize != sizeof(BITMAPINFOHEADER)) {
        return "its uncompressed video's format has a header of " + std::to_string(h.biSize) +
               " bytes, where the reader takes the 40-byte one";
    }
    if (h.biCompression == BI_RGB) {
        return "its video is uncompressed at " + bits + (h.biBitCount == 1 ? " bit" : " bits") +
               " per pixel; the reader shows uncompressed video of 8, 16, 24 and 32 bits";
    }
    const BITMAPINFO& format = *movie.videoFormat;
    return "its video is " + bits + "-bit with the colour masks red " + Hex4(Mask(format, 0)) +
           ", green " + Hex4(Mask(format, 1)) + ", blue " + Hex4(Mask(format, 2)) +
           "; the reader shows bit fields of 16 bits, 5-5-5 and 5-6-5";
}

} // namespace openfailure

// Why `image`, whose Open failed without a report, could not be opened.
inline std::string WhyNotOpened(mImageBitmap* image) {
    if (auto* movie = dynamic_cast<mImageAVI*>(image)) {
        if (movie->videoFormat && !movie->decompressor)
            return openfailure::WhyNoDecompressor(*movie);
        return "not an AVI movie the reader can open (a header or stream list is missing or "
               "damaged)";
    }
    return "the reader could not open it";
}

// What to tell the user when frame `frame` could not be decoded and the reader said nothing.
inline std::string WhyNotDecoded(int32_t frame) {
    return "frame " + std::to_string(frame) + " cannot be decoded (its data is missing or damaged)";
}
