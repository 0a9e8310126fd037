// The numbers of the PCX picture format and of the DCX page container: the header's size and
// where it keeps its fields, the run-length code, the 256-colour palette at the end, and the
// DCX page table. Shared by the reader and by the tests' file writer.
#pragma once

#include <cstdint>

namespace pcx {

constexpr int32_t kHeaderSize = 128;
constexpr uint8_t kManufacturer = 10;
constexpr uint8_t kRunLength = 1;

// Offsets in the header.
enum HeaderField : int32_t {
    kManufacturerAt = 0, // 8 bits
    kVersionAt = 1,      // 8 bits, not read
    kEncodingAt = 2,     // 8 bits
    kBitsAt = 3,         // 8 bits per pixel per plane
    kXminAt = 4,         // 16 bits each
    kYminAt = 6,
    kXmaxAt = 8,
    kYmaxAt = 10,
    kColorsAt = 16,       // 16 entries of red, green, blue
    kPlanesAt = 65,       // 8 bits
    kBytesPerLineAt = 66, // 16 bits, per plane
};

// A byte with both top bits set is a run of (byte & kRunCount) copies of the next byte.
constexpr uint8_t kRunFlag = 0xC0;
constexpr uint8_t kRunCount = 0x3F;

// The 256-colour palette: a marker byte, then 256 red, green, blue triples, ending the data.
constexpr uint8_t kPaletteMarker = 12;
constexpr int32_t kTailPaletteSize = 1 + 768;

constexpr uint32_t kDcxMagic = 987654321;
constexpr int32_t kDcxMaxPages = 1024;
constexpr int32_t kDcxTableSize = 4 + 4 * kDcxMaxPages;

} // namespace pcx
