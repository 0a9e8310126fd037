// Writers of BMP, PCX and DCX test files, byte by byte at the formats' offsets, and the
// pictures they are made from.
#pragma once

#include "media/BmpFormat.h"
#include "media/PcxFormat.h"

#include <array>
#include <cstddef>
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
std::vector<Rgb> MakeColors(int n, int seed = 0);

// width * height values below `limit`, top row first, with structure and noise.
std::vector<uint32_t> MakeValues(int width, int height, uint32_t limit, int seed = 0);

// A BMP file. `values` holds one value per pixel, top row first: a colour index up to 8
// bits, the stored word at 16 and 32 bits (5-5-5 and 0xXXRRGGBB unless `masks` say
// otherwise), 0xRRGGBB at 24.
struct Bmp {
    int width, height, bits;
    std::vector<uint32_t> values;
    std::vector<Rgb> colors; // the colour table, written as it is
    bool topDown = false;
    uint32_t clrUsed = 0;
    uint32_t compression = bmp::kUncompressed;
    uint32_t infoSize = bmp::kInfoHeaderSize; // 40, or 52, 56, 108, 124 with the masks inside
    uint32_t gap = 0;                         // bytes between the colour table and the rows
    // Red, green, blue and alpha masks: in a header of 52 bytes or more (alpha from 56 on),
    // and after a 40-byte header with bit fields (red, green and blue).
    std::array<uint32_t, 4> masks = {0, 0, 0, 0};
    // With run-length compression: the codes written as the pixel data; when empty, `values`
    // coded by EncodeBmpRuns.
    std::vector<uint8_t> codes = {};

    std::vector<uint8_t> Bytes() const;
};

// A paletted BMP of `bits` bits with a full colour table and pixels from MakeValues; at 16 and
// 32 bits a deep one (at 32, the unused top byte set too).
Bmp MakeBmp(int width, int height, int bits, int seed = 0);

// A 16- or 32-bit BMP with bit fields: the masks (red, green, blue, alpha) and pixels of
// every bit they cover, in a header of `infoSize` bytes.
Bmp MakeMaskedBmp(int width, int height, int bits, std::array<uint32_t, 4> masks,
                  uint32_t infoSize = bmp::kInfoHeaderSize, int seed = 0);

// A run-length BMP (BI_RLE8 at 8 bits, BI_RLE4 at 4) of MakeBmp's picture, with runs of
// equal pixels across it, coded by EncodeBmpRuns.
Bmp MakeRunLengthBmp(int width, int height, int bits, int seed = 0);

// BI_RLE8 or BI_RLE4 codes of width x height indexes (top row first): each row from the bottom
// one up as runs (alternating pairs of pixels at 4 bits) and literal stretches padded to whole
// words, ended by an end of line; an end of picture last.
std::vector<uint8_t> EncodeBmpRuns(const std::vector<uint32_t>& values, int width, int height,
                                   int bits);

// Run-length codes of one plane's bytes: runs of up to 63, single bytes below 0xC0 as they
// are, others as runs of one.
void EncodePcxRuns(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out);

// A PCX file. `values` holds one value per pixel, top row first: plane j holds bits j * bits
// upwards of the value, except that three planes of 8 bits are 0xRRGGBB, red first.
struct Pcx {
    int width, height, bits, planes;
    std::vector<uint32_t> values;
    std::vector<Rgb> headerColors = MakeColors(16, 7);
    std::vector<Rgb> tailPalette = {}; // 256 entries, or none
    int bytesPerLine = 0;              // 0: the fewest even count that holds a row

    int LineBytes() const {
        if (bytesPerLine) return bytesPerLine;
        int n = (width * bits + 7) / 8;
        return n + n % 2;
    }
    // Each plane's bytes of row y.
    std::vector<uint8_t> PlaneRow(int y, int plane) const;
    std::vector<uint8_t> Bytes() const;
};

// A PCX of `bits` bits in `planes` planes, with the 256-colour palette when it is 8-bit.
Pcx MakePcx(int width, int height, int bits, int planes, int seed = 0);

// A DCX of the pages' bytes.
std::vector<uint8_t> DcxBytes(const std::vector<std::vector<uint8_t>>& pages);

} // namespace picfix
