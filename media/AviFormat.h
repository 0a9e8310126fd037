// The numbers of the AVI format: the RIFF form and list types, chunk identifiers, where the
// main and stream headers keep their fields, the index entry and the flags the reader obeys.
// Shared by the reader and by the writer of test files.
#pragma once

#include "base/bytes.h"

#include <cstdint>

namespace avi {

constexpr uint32_t kForm = FourCC("AVI ");
constexpr uint32_t kHeaderList = FourCC("hdrl");
constexpr uint32_t kMainHeader = FourCC("avih");
constexpr uint32_t kStreamList = FourCC("strl");
constexpr uint32_t kStreamHeader = FourCC("strh");
constexpr uint32_t kStreamFormat = FourCC("strf");
constexpr uint32_t kMovieList = FourCC("movi");
constexpr uint32_t kRecordList = FourCC("rec ");
constexpr uint32_t kIndex = FourCC("idx1");
constexpr uint32_t kList = FourCC("LIST");

constexpr uint32_t kVideoStream = FourCC("vids");
constexpr uint32_t kAudioStream = FourCC("auds");

// The last two characters of a stream's chunk identifiers ("00dc", "01wb", "00pc").
constexpr uint16_t kCompressedVideo = 'd' | 'c' << 8;
constexpr uint16_t kUncompressedVideo = 'd' | 'b' << 8;
constexpr uint16_t kPaletteChange = 'p' | 'c' << 8;
constexpr uint16_t kAudioData = 'w' | 'b' << 8;

// MainAVIHeader ("avih"), 56 bytes.
constexpr int32_t kMainHeaderSize = 56;
enum MainHeaderField : int32_t {
    kMicroSecPerFrameAt = 0,
    kMaxBytesPerSecAt = 4,
    kPaddingGranularityAt = 8,
    kFlagsAt = 12,
    kTotalFramesAt = 16,
    kInitialFramesAt = 20,
    kStreamsAt = 24,
    kSuggestedBufferSizeAt = 28,
    kWidthAt = 32,
    kHeightAt = 36,
};
constexpr uint32_t kHasIndex = 0x10; // AVIF_HASINDEX

// AVIStreamHeader ("strh"): 64 bytes are read, the fields used lie in the first 56.
constexpr int32_t kStreamHeaderSize = 64;
enum StreamHeaderField : int32_t {
    kTypeAt = 0,
    kHandlerAt = 4,
    kStreamFlagsAt = 8,
    kPriorityAt = 12, // 16 bits
    kLanguageAt = 14, // 16 bits
    kStreamInitialFramesAt = 16,
    kScaleAt = 20,
    kRateAt = 24,
    kStartAt = 28,
    kLengthAt = 32,
    kStreamSuggestedBufferSizeAt = 36,
    kQualityAt = 40,
    kSampleSizeAt = 44,
    kFrameRectAt = 48, // four 16-bit values
};

// AVIINDEXENTRY ("idx1" entries), 16 bytes.
constexpr int32_t kIndexEntrySize = 16;
enum IndexEntryField : int32_t {
    kEntryIdAt = 0,
    kEntryFlagsAt = 4,
    kEntryOffsetAt = 8, // counted from the "movi" list type
    kEntryLengthAt = 12,
};
constexpr uint32_t kKeyFrame = 0x10; // AVIIF_KEYFRAME

// AVIPALCHANGE ("xxpc"): first entry, entry count (0: 256), flags, then the entries, each red,
// green, blue and a flags byte.
constexpr int32_t kPaletteChangeHeaderSize = 4;
constexpr int32_t kPaletteEntrySize = 4;

// The largest "strf" of a video stream that is kept: a header and 256 colours.
constexpr int32_t kMaxVideoFormatSize = 40 + 256 * 4;

// Stream n's two-digit prefix of chunk identifiers, tens digit first ("01" for stream 1).
constexpr uint16_t StreamPrefix(int32_t n) {
    return uint16_t(('0' + (n / 10) % 10) | ('0' + n % 10) << 8);
}
constexpr uint32_t ChunkId(int32_t stream, uint16_t kind) {
    return uint32_t(StreamPrefix(stream)) | uint32_t(kind) << 16;
}

} // namespace avi
