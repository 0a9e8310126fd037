// Colour-table sizes of bitmaps, shared by the storage and palette code.
#pragma once

#include "graphics/mBitmap.h"

#include <cstdint>

// 2 to the power bitCount for 1 to 8 bits per pixel, else 0 (no colour table).
inline uint32_t ColorCountOf(int32_t bitCount) {
    return bitCount >= 1 && bitCount <= 8 ? uint32_t(1) << bitCount : 0;
}

// Entries of the bitmap's colour table; 0 when it has none.
inline uint32_t TableSize(const BitmapInfo* info) {
    return info->colors ? ColorCountOf(info->bitCount) : 0;
}

inline bool SameRgb(const RGBQUAD& a, const RGBQUAD& b) {
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}
