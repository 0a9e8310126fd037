// The BMP, PCX and DCX writers and the pictures they are made from.
#include "writers/PictureFixtures.h"

namespace picfix {

std::vector<Rgb> MakeColors(int n, int seed) {
    std::vector<Rgb> c;
    for (int i = 0; i < n; i++)
        c.push_back({uint8_t(i * 37 + seed), uint8_t(255 - i * 11 - seed), uint8_t(i * 5 + 3)});
    return c;
}

std::vector<uint32_t> MakeValues(int width, int height, uint32_t limit, int seed) {
    std::vector<uint32_t> v;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            v.push_back(uint32_t((x * 7 + y * 13 + (x * y) % 5 + seed) * 2654435761u >> 8) % limit);
    return v;
}

std::vector<uint8_t> Bmp::Bytes() const {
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

Bmp MakeBmp(int width, int height, int bits, int seed) {
    uint32_t limit = bits == 16 ? 0x8000u : bits == 24 ? 0x1000000u : 1u << bits;
    Bmp b{width, height, bits, MakeValues(width, height, limit, seed), {}};
    if (bits <= 8) b.colors = MakeColors(1 << bits, seed);
    return b;
}

void EncodePcxRuns(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out) {
    for (size_t i = 0; i < bytes.size();) {
        size_t n = 1;
        while (i + n < bytes.size() && bytes[i + n] == bytes[i] && n < 63) n++;
        if (n == 1 && bytes[i] < pcx::kRunFlag) {
            out.push_back(bytes[i]);
        } else {
            out.push_back(uint8_t(pcx::kRunFlag | n));
            out.push_back(bytes[i]);
        }
        i += n;
    }
}

std::vector<uint8_t> Pcx::PlaneRow(int y, int plane) const {
    std::vector<uint8_t> row(size_t(LineBytes()), 0);
    for (int x = 0; x < width; x++) {
        uint32_t v = values[size_t(y) * width + x];
        int shift = bits == 8 && planes == 3 ? 16 - 8 * plane : plane * bits;
        uint32_t c = shift < 32 ? v >> shift & ((1u << bits) - 1) : 0;
        size_t bit = size_t(x) * bits;
        row[bit / 8] |= uint8_t(c << (8 - bits - bit % 8));
    }
    return row;
}

std::vector<uint8_t> Pcx::Bytes() const {
    std::vector<uint8_t> out(pcx::kHeaderSize, 0);
    out[pcx::kManufacturerAt] = pcx::kManufacturer;
    out[pcx::kVersionAt] = 5;
    out[pcx::kEncodingAt] = pcx::kRunLength;
    out[pcx::kBitsAt] = uint8_t(bits);
    Put16(out, pcx::kXminAt, 3);
    Put16(out, pcx::kYminAt, 2);
    Put16(out, pcx::kXmaxAt, uint32_t(3 + width - 1));
    Put16(out, pcx::kYmaxAt, uint32_t(2 + height - 1));
    Put16(out, pcx::kYmaxAt + 2, 72); // resolution, not read
    Put16(out, pcx::kYmaxAt + 4, 72);
    for (size_t i = 0; i < headerColors.size() && i < 16; i++) {
        out[pcx::kColorsAt + 3 * i] = headerColors[i].red;
        out[pcx::kColorsAt + 3 * i + 1] = headerColors[i].green;
        out[pcx::kColorsAt + 3 * i + 2] = headerColors[i].blue;
    }
    out[pcx::kPlanesAt] = uint8_t(planes);
    Put16(out, pcx::kBytesPerLineAt, uint32_t(LineBytes()));
    for (int y = 0; y < height; y++)
        for (int p = 0; p < planes; p++) EncodePcxRuns(PlaneRow(y, p), out);
    if (!tailPalette.empty()) {
        out.push_back(pcx::kPaletteMarker);
        for (const Rgb& c : tailPalette) out.insert(out.end(), {c.red, c.green, c.blue});
    }
    return out;
}

Pcx MakePcx(int width, int height, int bits, int planes, int seed) {
    int depth = bits * planes;
    uint32_t limit = depth >= 24 ? 0x1000000u : 1u << depth;
    Pcx p{width, height, bits, planes, {}};
    // Bands of equal values (runs that cross any clip) between noisy rows.
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            p.values.push_back(
                y % 3 == 1 ? uint32_t(x * 2654435761u + uint32_t(y) + uint32_t(seed)) % limit
                           : uint32_t((x / 5 + y * 3 + seed) * 40503u) % limit);
    if (depth == 8) p.tailPalette = MakeColors(256, seed + 1);
    return p;
}

std::vector<uint8_t> DcxBytes(const std::vector<std::vector<uint8_t>>& pages) {
    std::vector<uint8_t> out(size_t(4 + 4 * (pages.size() + 1)), 0);
    Put32(out, 0, pcx::kDcxMagic);
    for (size_t i = 0; i < pages.size(); i++) {
        Put32(out, 4 + 4 * i, uint32_t(out.size()));
        out.insert(out.end(), pages[i].begin(), pages[i].end());
    }
    return out;
}

} // namespace picfix
