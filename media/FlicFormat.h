// The numbers of the FLIC format (FLI and FLC animations): the sizes and magic words of the
// file, frame and chunk headers, where the file header keeps its fields, and the chunk kinds.
// Shared by the reader and by the writer of test files and artwork.
#pragma once

#include <cstdint>

namespace flic {

constexpr int32_t kHeaderSize = 128;
constexpr int32_t kFrameHeaderSize = 16;
constexpr int32_t kChunkHeaderSize = 6;

constexpr uint16_t kMagicFli = 0xAF11;
constexpr uint16_t kMagicFlc = 0xAF12;
constexpr uint16_t kMagicFrame = 0xF1FA;

// Offsets of the file header's fields.
enum HeaderField : int32_t {
    kFileSizeAt = 0, // 32 bits
    kMagicAt = 4,    // 16 bits
    kFramesAt = 6,   // 16 bits, the ring frame not counted
    kWidthAt = 8,    // 16 bits
    kHeightAt = 10,  // 16 bits
    kDepthAt = 12,   // 16 bits
    kFlagsAt = 14,   // 16 bits
    kSpeedAt = 16,   // 32 bits: milliseconds (FLC) or 1/70 s (FLI) per frame
    kOframe1At = 80, // 32 bits: file offset of the first frame (FLC only)
    kOframe2At = 84, // 32 bits: file offset of the second frame (FLC only)
};

// A frame header: its size in bytes (32 bits), kMagicFrame, the chunk count (16 bits).
constexpr int32_t kFrameChunksAt = 6;

enum ChunkType : uint16_t {
    kColor256 = 4,
    kDeltaFlc = 7,
    kColor64 = 11,
    kDeltaFli = 12,
    kBlack = 13,
    kByteRun = 15,
    kFliCopy = 16,
    kPstamp = 18,
};

} // namespace flic
