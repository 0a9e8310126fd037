// The numbers of the Windows bitmap file format: the headers' sizes, where they keep their
// fields, the layout codes and the run-length escapes. Shared by the reader and by the tests'
// file writer.
#pragma once

#include <cstdint>

namespace bmp {

constexpr int32_t kFileHeaderSize = 14;
constexpr int32_t kInfoHeaderSize = 40; // BITMAPINFOHEADER
constexpr uint16_t kMagic = 0x4D42;     // "BM"

// The information headers that extend the 40-byte one, each with its fields first.
constexpr int32_t kMaskHeaderSize = 52;      // and the red, green and blue masks
constexpr int32_t kAlphaMaskHeaderSize = 56; // and the alpha mask
constexpr int32_t kV4HeaderSize = 108;       // BITMAPV4HEADER: and the colour space
constexpr int32_t kV5HeaderSize = 124;       // BITMAPV5HEADER: and the intent and profile
constexpr int32_t kLargestHeaderSize = kV5HeaderSize;
// OS/2's headers, which the reader refuses.
constexpr int32_t kCoreHeaderSize = 12;
constexpr int32_t kOs2ShortHeaderSize = 16;
constexpr int32_t kOs2HeaderSize = 64;

// Layout codes (biCompression).
constexpr uint32_t kUncompressed = 0; // BI_RGB
constexpr uint32_t kRle8 = 1;         // BI_RLE8
constexpr uint32_t kRle4 = 2;         // BI_RLE4
constexpr uint32_t kBitFields = 3;    // BI_BITFIELDS
constexpr uint32_t kJpeg = 4;         // BI_JPEG
constexpr uint32_t kPng = 5;          // BI_PNG

// Bytes of the red, green and blue masks that follow a 40-byte header with bit fields.
constexpr int32_t kMaskBytes = 12;

// Offsets in the file header (BITMAPFILEHEADER).
enum FileHeaderField : int32_t {
    kTypeAt = 0,     // 16 bits
    kSizeAt = 2,     // 32 bits, not used
    kOffBitsAt = 10, // 32 bits: the pixel rows, from the start of this header
};

// Offsets in the information header (BITMAPINFOHEADER and the headers that extend it).
enum InfoHeaderField : int32_t {
    kInfoSizeAt = 0,     // 32 bits: 40, 52, 56, 108 or 124
    kWidthAt = 4,        // 32 bits
    kHeightAt = 8,       // 32 bits, negative when the top row is stored first
    kPlanesAt = 12,      // 16 bits, not used
    kBitCountAt = 14,    // 16 bits
    kCompressionAt = 16, // 32 bits
    kSizeImageAt = 20,   // 32 bits
    kClrUsedAt = 32,     // 32 bits
    kRedMaskAt = 40,     // 32 bits each, from the 52-byte header on
    kGreenMaskAt = 44,
    kBlueMaskAt = 48,
    kAlphaMaskAt = 52, // from the 56-byte header on, not used
    kCsTypeAt = 56,    // from the 108-byte header on, not used
    kIntentAt = 108,   // from the 124-byte header on, not used
};

// The masks of 16- and 32-bit pixels without bit fields: 5-5-5 and 8-8-8.
constexpr uint32_t kRedMask16 = 0x7C00, kGreenMask16 = 0x03E0, kBlueMask16 = 0x001F;
constexpr uint32_t kRedMask32 = 0xFF0000, kGreenMask32 = 0x00FF00, kBlueMask32 = 0x0000FF;

// Run-length codes: a count of 1 to 255 and the pixel (RLE8) or two alternating pixels (RLE4,
// high nibble first); or 0 and one of the escapes below; or 0 and a count of 3 to 255, then
// that many pixels as they are (two to a byte in RLE4), padded to a whole 16-bit word.
enum RunEscape : uint8_t {
    kEndOfLine = 0,
    kEndOfPicture = 1,
    kDelta = 2, // then the moves right and up, a byte each
};

// Bytes of one stored row: whole 32-bit words.
constexpr int64_t RowBytes(int64_t width, int64_t bitCount) {
    return (width * bitCount + 31) / 32 * 4;
}

} // namespace bmp
