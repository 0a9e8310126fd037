// The BMP, PCX and DCX writers and the pictures they are made from.
#include "writers/PictureFixtures.h"

#include "writers/Rle8Writer.h"

#include <algorithm>

namespace picfix {

// Turns lists of pixel values into complete picture files in memory. The Make functions fill a Bmp
// or Pcx description whose fields a test may still change, and nothing is laid out until its Bytes
// method runs. For run-length bitmaps Bmp::Bytes takes the given codes or calls EncodeBmpRuns,
// which passes 8-bit rows to rle8::Encode and packs 4-bit rows itself. Pcx::Bytes sends each plane
// of each row through PlaneRow and then EncodePcxRuns, and DcxBytes joins finished pages behind an
// offset table.
std::vector<Rgb> MakeColors(int n, int seed) {
    std::vector<Rgb> c;
    for (int i = 0; i < n; i++)
        c.push_back({uint8_t(i * 37 + seed), uint8_t(255 - i * 11 - seed), uint8_t(i * 5 + 3)});
    return c;
}

// The unsigned product wraps at 32 bits and the shift leaves 24 of them, so a limit of 0x1000000
// keeps every value as it is. The limit must not be 0.
std::vector<uint32_t> MakeValues(int width, int height, uint32_t limit, int seed) {
    std::vector<uint32_t> v;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            v.push_back(uint32_t((x * 7 + y * 13 + (x * y) % 5 + seed) * 2654435761u >> 8) % limit);
    return v;
}

namespace {

// Pixels from `at` that repeat the pair of pixels at `at`, at most 255.
size_t PairRun(const std::vector<uint8_t>& row, size_t at) {
    // k & 1 picks the first or second pixel of the pair to compare with. At k = 1 the pixel is
    // compared with itself, so the result is at least 2 unless `at` is the row's last pixel.
    // Pixels 3 7 3 7 3 9 give 5.
    size_t k = 1;
    while (at + k < row.size() && k < 255 && row[at + k] == row[at + (k & 1)]) k++;
    return k;
}

// One row of 4-bit indexes as BI_RLE4 codes: a run wherever a pair repeats over four pixels or
// more (and for the row's last pixels), literal stretches of three or more elsewhere.
void PutRle4Row(std::vector<uint8_t>& out, const std::vector<uint8_t>& row) {
    const size_t n = row.size();
    for (size_t x = 0; x < n;) {
        size_t run = PairRun(row, x);
        size_t literal = 1;
        // The stretch grows until a run worth coding begins. For 1 2 3 4 4 4 4 it stops at three
        // pixels, giving 00 03 12 30 and then the run 04 44.
        if (run < 4)
            while (x + literal < n && literal < 255 && PairRun(row, x + literal) < 4) literal++;
        // After a zero byte the counts 0, 1 and 2 mean end of line, end of picture and delta, so a
        // stretch that short has to go out as a run. Two neighbouring pixels always form a pair,
        // so such a run can hold them.
        if (run >= 4 || literal < 3) {
            out.push_back(uint8_t(run));
            // A run of one occurs at the row's last pixel, where there is no second pixel to read;
            // its own index fills both halves.
            out.push_back(uint8_t(row[x] << 4 | row[x + (run > 1 ? 1 : 0)]));
            x += run;
            continue;
        }
        out.push_back(0);
        out.push_back(uint8_t(literal));
        size_t bytes = (literal + 1) / 2;
        for (size_t i = 0; i < bytes; i++) {
            // An odd stretch has no pixel for its final low half, which becomes 0.
            uint8_t high = row[x + 2 * i], low = 2 * i + 1 < literal ? row[x + 2 * i + 1] : 0;
            out.push_back(uint8_t(high << 4 | low));
        }
        // Literal data must end on a 16-bit boundary: five pixels take three bytes and one of
        // padding.
        if (bytes & 1) out.push_back(0);
        x += literal;
    }
}

} // namespace

std::vector<uint8_t> EncodeBmpRuns(const std::vector<uint32_t>& values, int width, int height,
                                   int bits) {
    rle8::Picture rows;
    for (int y = 0; y < height; y++) {
        auto from = values.begin() + long(y) * width;
        rows.emplace_back(from, from + width); // the values are below 256
    }
    // rle8::Encode orders the rows bottom first and adds the end codes itself, so it gets them top
    // first and its result is returned as it is.
    if (bits == 8) return rle8::Encode(rows);
    std::vector<uint8_t> out;
    for (int y = height - 1; y >= 0; y--) {
        PutRle4Row(out, rows[size_t(y)]);
        out.insert(out.end(), {0, bmp::kEndOfLine});
    }
    out.insert(out.end(), {0, bmp::kEndOfPicture});
    return out;
}

std::vector<uint8_t> Bmp::Bytes() const {
    const bool runs = compression == bmp::kRle8 || compression == bmp::kRle4;
    // Only the 40-byte header has its masks behind it; longer headers hold them inside, and the
    // colour table then follows the header directly.
    const bool masksAfter =
        infoSize == uint32_t(bmp::kInfoHeaderSize) && compression == bmp::kBitFields;
    const int64_t stride = bmp::RowBytes(width, bits);
    const size_t table = 14 + infoSize + (masksAfter ? bmp::kMaskBytes : 0);
    // With a 40-byte header, 256 colours and no gap this is 14 + 40 + 1024 = 1078.
    const size_t offBits = table + 4 * colors.size() + gap;
    std::vector<uint8_t> data;
    if (runs) data = codes.empty() ? EncodeBmpRuns(values, width, height, bits) : codes;
    const size_t pixelBytes = runs ? data.size() : size_t(stride) * height;
    // The zero fill matters: the 1- and 4-bit pixels are OR-ed in, and the row padding, the gap,
    // the fourth byte of each colour and the header fields not set below keep it.
    std::vector<uint8_t> out(offBits + pixelBytes, 0);
    Put16(out, bmp::kTypeAt, bmp::kMagic);
    Put32(out, bmp::kSizeAt, uint32_t(out.size()));
    Put32(out, bmp::kOffBitsAt, uint32_t(offBits));
    size_t h = bmp::kFileHeaderSize;
    Put32(out, h + bmp::kInfoSizeAt, infoSize);
    Put32(out, h + bmp::kWidthAt, uint32_t(width));
    // A negative height marks rows stored top first.
    Put32(out, h + bmp::kHeightAt, uint32_t(topDown ? -height : height));
    Put16(out, h + bmp::kPlanesAt, 1);
    Put16(out, h + bmp::kBitCountAt, uint32_t(bits));
    Put32(out, h + bmp::kCompressionAt, compression);
    Put32(out, h + bmp::kSizeImageAt, uint32_t(pixelBytes));
    Put32(out, h + bmp::kClrUsedAt, clrUsed);
    const size_t maskAt = masksAfter ? h + bmp::kInfoHeaderSize : h + bmp::kRedMaskAt;
    // The sizes are tested from the largest down, so a header with room for alpha gets all four
    // masks. Header masks are written whatever the compression is.
    const size_t maskCount = masksAfter                                        ? 3
                             : infoSize >= uint32_t(bmp::kAlphaMaskHeaderSize) ? 4
                             : infoSize >= uint32_t(bmp::kMaskHeaderSize)      ? 3
                                                                               : 0;
    for (size_t i = 0; i < maskCount; i++) Put32(out, maskAt + 4 * i, masks[i]);
    if (infoSize >= uint32_t(bmp::kV4HeaderSize))
        Put32(out, h + bmp::kCsTypeAt, 0x73524742);                                  // "sRGB"
    if (infoSize >= uint32_t(bmp::kV5HeaderSize)) Put32(out, h + bmp::kIntentAt, 4); // pictures
    for (size_t i = 0; i < colors.size(); i++) {
        size_t at = table + 4 * i;
        out[at] = colors[i].blue;
        out[at + 1] = colors[i].green;
        out[at + 2] = colors[i].red;
    }
    if (runs) {
        std::copy(data.begin(), data.end(), out.begin() + long(offBits));
        return out;
    }
    for (int y = 0; y < height; y++) {
        // Bottom-up files reverse the rows: with a height of 3, picture row 0 lands in file row 2.
        size_t row = offBits + size_t(stride) * size_t(topDown ? y : height - 1 - y);
        for (int x = 0; x < width; x++) {
            uint32_t v = values[size_t(y) * width + x];
            switch (bits) {
            case 1:
                // The leftmost pixel takes the highest bit: x = 0 goes to bit 7, x = 9 to bit 6 of
                // the second byte.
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
                // The low byte of 0xRRGGBB goes first, which stores blue, green, red.
                out[row + 3 * x] = uint8_t(v);
                out[row + 3 * x + 1] = uint8_t(v >> 8);
                out[row + 3 * x + 2] = uint8_t(v >> 16);
                break;
            case 32:
                Put32(out, row + 4 * x, v);
                break;
            }
        }
    }
    return out;
}

Bmp MakeBmp(int width, int height, int bits, int seed) {
    // At 16 bits the limit keeps the top bit clear, as 5-5-5 does not use it. Up to 8 bits it
    // equals the number of colours, so each index has an entry in the table.
    uint32_t limit = bits == 16 ? 0x8000u : bits >= 24 ? 0x1000000u : 1u << bits;
    Bmp b{width, height, bits, MakeValues(width, height, limit, seed), {}};
    if (bits <= 8) b.colors = MakeColors(1 << bits, seed);
    // MakeValues leaves the top byte clear; here it gets a changing value, 5 for pixel 0 and 42
    // for pixel 1, so a reader that takes it for colour shows a difference.
    if (bits == 32)
        for (size_t i = 0; i < b.values.size(); i++) b.values[i] |= uint32_t(i * 37 + 5) << 24;
    return b;
}

Bmp MakeMaskedBmp(int width, int height, int bits, std::array<uint32_t, 4> masks, uint32_t infoSize,
                  int seed) {
    Bmp b{width, height, bits, MakeValues(width, height, 0x1000000u, seed), {}};
    uint32_t covered = masks[0] | masks[1] | masks[2] | masks[3];
    // A 16-bit pixel stores only the low word, so mask bits above it are kept out of the values.
    if (bits == 16) covered &= 0xFFFF;
    // The values start with 24 bits; the product and the shift spread them over all 32, so that
    // masks in the top byte get bits too.
    for (uint32_t& v : b.values) v = (v * 2654435761u ^ v << 7) & covered;
    b.compression = bmp::kBitFields;
    b.masks = masks;
    b.infoSize = infoSize;
    return b;
}

Bmp MakeRunLengthBmp(int width, int height, int bits, int seed) {
    Bmp b = MakeBmp(width, height, bits, seed);
    const uint32_t limit = 1u << bits;
    // Stretches of one value, and at 4 bits of two alternating values, that start in a
    // different column on each row.
    for (int y = 0; y < height; y++) {
        // The start column steps through 0, 5, 3, 1 and so on, and a stretch covers up to 11
        // pixels, cut at the right edge.
        for (int x = y * 5 % 7; x < width && x < y * 5 % 7 + 11; x++) {
            uint32_t v = uint32_t(y * 3 + seed) % limit;
            // Odd rows at 4 bits alternate two indexes: row 1 with seed 0 uses 3 at odd columns
            // and 8 at even ones. The remainder keeps the second index within the table.
            if (bits == 4 && y % 2) v = x % 2 ? v : (v + 5) % limit;
            b.values[size_t(y) * width + x] = v;
        }
    }
    b.compression = bits == 8 ? bmp::kRle8 : bmp::kRle4;
    return b;
}

void EncodePcxRuns(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out) {
    for (size_t i = 0; i < bytes.size();) {
        size_t n = 1;
        while (i + n < bytes.size() && bytes[i + n] == bytes[i] && n < 63) n++;
        // A lone byte at or above the run flag would be read as a count, so it needs a run of one:
        // 0xC5 becomes C1 C5. Counts have six bits, so 200 equal bytes become three runs of 63 and
        // one of 11.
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
    // Bytes past the last pixel stay 0. A bytesPerLine set by the caller must be large enough for
    // width * bits bits.
    std::vector<uint8_t> row(size_t(LineBytes()), 0);
    for (int x = 0; x < width; x++) {
        uint32_t v = values[size_t(y) * width + x];
        int shift = bits == 8 && planes == 3 ? 16 - 8 * plane : plane * bits;
        // Shifting a 32-bit value by 32 or more is undefined, so planes beyond its bits are
        // written as 0.
        uint32_t c = shift < 32 ? v >> shift & ((1u << bits) - 1) : 0;
        size_t bit = size_t(x) * bits;
        // Pixels fill each byte from the top: at 2 bits, x = 1 is shifted left by 4. This works
        // for depths that divide 8, where no pixel spans two bytes.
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
    // The window starts at (3, 2), not at the origin, so a reader must subtract: a width of 10
    // gives Xmax 12, and 12 - 3 + 1 = 10.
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
    // Each plane row is encoded by its own call, so no run crosses from one plane or row into the
    // next.
    for (int y = 0; y < height; y++)
        for (int p = 0; p < planes; p++) EncodePcxRuns(PlaneRow(y, p), out);
    if (!tailPalette.empty()) {
        // With 256 entries the marker stands 769 bytes before the end, which is where readers look
        // for it.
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
    // The test is on bits times planes, so two planes of 4 bits get the palette too.
    if (depth == 8) p.tailPalette = MakeColors(256, seed + 1);
    return p;
}

std::vector<uint8_t> DcxBytes(const std::vector<std::vector<uint8_t>>& pages) {
    // Room for the magic, one offset per page and a closing zero entry: two pages take 16 bytes,
    // so the first page starts at 16.
    std::vector<uint8_t> out(size_t(4 + 4 * (pages.size() + 1)), 0);
    Put32(out, 0, pcx::kDcxMagic);
    for (size_t i = 0; i < pages.size(); i++) {
        // The offset is taken before the page is appended, while the size is still the page's
        // start.
        Put32(out, 4 + 4 * i, uint32_t(out.size()));
        out.insert(out.end(), pages[i].begin(), pages[i].end());
    }
    return out;
}

} // namespace picfix
