// PNG output on Windows, which has no libpng: the rows unfiltered, in stored (uncompressed)
// deflate blocks, which every PNG reader takes.
#include "tools/media/PngFile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>

namespace {

using Bytes = std::vector<uint8_t>;

// A stored block gives its length in 16 bits, so this is the most that one block can carry.
constexpr size_t kMaxStoredBlock = 65535;

void PutBig32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// `crc` takes the result of an earlier call to carry on from: the inversion on entry undoes the
// one on return. The default 0 starts a new checksum with all bits set.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; i++) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Reducing at each step keeps both sums below 65521, so each fits its 16-bit half of the result.
// Empty data gives 1.
uint32_t Adler32(const Bytes& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// A chunk: its length, its type and contents, and the CRC of those two.
void PutChunk(Bytes& out, const char (&type)[5], const Bytes& contents) {
    PutBig32(out, uint32_t(contents.size()));
    // Taken after the length is written, because the CRC covers the type and contents but not the
    // length.
    size_t start = out.size();
    // Four characters only: the array's fifth is the terminating NUL.
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), contents.begin(), contents.end());
    PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

// The zlib stream of `raw` in stored deflate blocks.
Bytes Stored(const Bytes& raw) {
    Bytes out = {0x78, 0x01};
    size_t at = 0;
    // The body runs at least once, so empty input still gets a final block. 70000 bytes make two
    // blocks: 65535 bytes flagged 0, then 4465 flagged 1.
    do {
        size_t size = std::min(raw.size() - at, kMaxStoredBlock);
        bool last = at + size == raw.size();
        out.push_back(last ? 1 : 0);
        // The length goes low byte first, then its complement, unlike the big-endian checksum that
        // ends the stream.
        out.push_back(uint8_t(size));
        out.push_back(uint8_t(size >> 8));
        out.push_back(uint8_t(~size));
        out.push_back(uint8_t(~size >> 8));
        out.insert(out.end(), raw.begin() + ptrdiff_t(at), raw.begin() + ptrdiff_t(at + size));
        at += size;
    } while (at < raw.size());
    PutBig32(out, Adler32(raw));
    return out;
}

} // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    // The signs are tested before the casts, which would turn a negative side into a huge size.
    // Bytes beyond the last row are ignored.
    if (width <= 0 || height <= 0 || rgb.size() < size_t(width) * size_t(height) * 3) return false;
    const size_t rowBytes = size_t(width) * 3;
    Bytes raw;
    raw.reserve((rowBytes + 1) * size_t(height));
    for (int y = 0; y < height; y++) {
        // Each row starts with its filter type, so a row 2 pixels wide takes 7 bytes.
        raw.push_back(0); // no filter
        auto row = rgb.begin() + ptrdiff_t(size_t(y) * rowBytes);
        raw.insert(raw.end(), row, row + ptrdiff_t(rowBytes));
    }
    Bytes header;
    PutBig32(header, uint32_t(width));
    PutBig32(header, uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, no filter, no interlace
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", Stored(raw));
    PutChunk(file, "IEND", {});
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose comes first so that the file is closed after a short write too; it can also fail
    // itself, when flushing buffered bytes. A failure leaves the partial file in place.
    return std::fclose(out) == 0 && written;
}
