// The numbers of the Windows bitmap file format: the two headers' sizes, where they keep
// their fields, and the layout codes. Shared by the reader and by the tests' file writer.
#pragma once

#include <cstdint>

namespace bmp {

constexpr int32_t kFileHeaderSize = 14;
constexpr int32_t kInfoHeaderSize = 40;
constexpr uint16_t kMagic = 0x4D42; // "BM"
constexpr uint32_t kUncompressed = 0;

// Offsets in the file header (BITMAPFILEHEADER).
enum FileHeaderField : int32_t {
    kTypeAt = 0,     // 16 bits
    kSizeAt = 2,     // 32 bits, not used
    kOffBitsAt = 10, // 32 bits: the pixel rows, from the start of this header
};

// Offsets in the information header (BITMAPINFOHEADER).
enum InfoHeaderField : int32_t {
    kInfoSizeAt = 0,     // 32 bits: 40
    kWidthAt = 4,        // 32 bits
    kHeightAt = 8,       // 32 bits, negative when the top row is stored first
    kPlanesAt = 12,      // 16 bits, not used
    kBitCountAt = 14,    // 16 bits
    kCompressionAt = 16, // 32 bits
    kSizeImageAt = 20,   // 32 bits
    kClrUsedAt = 32,     // 32 bits
};

// Bytes of one stored row: whole 32-bit words.
constexpr int64_t RowBytes(int64_t width, int64_t bitCount) {
    return (width * bitCount + 31) / 32 * 4;
}

} // namespace bmp
