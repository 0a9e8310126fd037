// Writers of BMP, PCX and DCX test files, byte by byte at the formats' offsets, and the
// pictures they are made from.
#pragma once

#include "media/BmpFormat.h"

#include <cstdint>
#include <vector>

namespace picfix {

struct Rgb {
    uint8_t red, green, blue;
};

inline void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}
inline void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

// Colours that differ per entry and per seed.
inline std::vector<Rgb> MakeColors(int n, int seed = 0) {
    std::vector<Rgb> c;
    for (int i = 0; i < n; i++)
        c.push_back({uint8_t(i * 37 + seed), uint8_t(255 - i * 11 - seed), uint8_t(i * 5 + 3)});
    return c;
}

// width * height values below `limit`, top row first, with structure and noise.
inline std::vector<uint32_t> MakeValues(int width, int height, uint32_t limit, int seed = 0) {
    std::vector<uint32_t> v;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            v.push_back(uint32_t((x * 7 + y * 13 + (x * y) % 5 + seed) * 2654435761u >> 8) %
                        limit);
    return v;
}

// A BMP file. `values` holds one value per pixel, top row first: a colour index up to 8
// bits, the 5-5-5 word at 16 bits, 0xRRGGBB at 24.
struct Bmp {
    int width, height, bits;
    std::vector<uint32_t> values;
    std::vector<Rgb> colors; // the colour table, written as it is
    bool topDown = false;
    uint32_t clrUsed = 0;
    uint32_t compression = bmp::kUncompressed;
    uint32_t infoSize = bmp::kInfoHeaderSize;
    uint32_t gap = 0; // bytes between the colour table and the rows

    std::vector<uint8_t> Bytes() const {
        int64_t stride = bmp::RowBytes(width, bits);
        size_t offBits = 14 + 40 + 4 * colors.size() + gap;
        std::vector<uint8_t> out(offBits + size_t(stride) * height, 0);
        Put16(out, bmp::kTypeAt, bmp::kMagic);
        Put32(out, bmp::kSizeAt, uint32_t(out.size()));
        Put32(out, bmp::kOffBitsAt, uint32_t(offBits));
        size_t h = bmp::kFileHeaderSize;
        Put32(out, h + bmp::kInfoSizeAt, infoSize);
        Put32(out, h + bmp::kWidthAt, uint32_t(width));
        Put32(out, h + bmp::kHeightAt, uint32_t(topDown ? -height : height));
        Put16(out, h + bmp::kPlanesAt, 1);
        Put16(out, h + bmp::kBitCountAt, uint32_t(bits));
        Put32(out, h + bmp::kCompressionAt, compression);
        Put32(out, h + bmp::kSizeImageAt, uint32_t(stride * height));
        Put32(out, h + bmp::kClrUsedAt, clrUsed);
        for (size_t i = 0; i < colors.size(); i++) {
            size_t at = 54 + 4 * i;
            out[at] = colors[i].blue;
            out[at + 1] = colors[i].green;
            out[at + 2] = colors[i].red;
        }
        for (int y = 0; y < height; y++) {
            size_t row = offBits + size_t(stride) * size_t(topDown ? y : height - 1 - y);
            for (int x = 0; x < width; x++) {
                uint32_t v = values[size_t(y) * width + x];
                switch (bits) {
                case 1:
                    out[row + x / 8] |= uint8_t((v & 1) << (7 - x % 8));
                    break;
                case 4:
                    out[row + x / 2] |= uint8_t((v & 15) << (x % 2 ? 0 : 4));
                    break;
                case 8:
                    out[row + x] = uint8_t(v);
                    break;
                case 16:
                    Put16(out, row + 2 * x, v);
                    break;
                case 24:
                    out[row + 3 * x] = uint8_t(v);
                    out[row + 3 * x + 1] = uint8_t(v >> 8);
                    out[row + 3 * x + 2] = uint8_t(v >> 16);
                    break;
                }
            }
        }
        return out;
    }
};

// A paletted BMP of `bits` bits with a full colour table and pixels from MakeValues.
inline Bmp MakeBmp(int width, int height, int bits, int seed = 0) {
    uint32_t limit = bits == 16 ? 0x8000u : bits == 24 ? 0x1000000u : 1u << bits;
    Bmp b{width, height, bits, MakeValues(width, height, limit, seed), {}};
    if (bits <= 8) b.colors = MakeColors(1 << bits, seed);
    return b;
}

} // namespace picfix
