// The numbers of the WAV format record and its extensible header, what a record says of its
// samples, and how the player brings them to the wave output, which takes 8- and 16-bit PCM:
// deeper integers and floats become 16-bit samples as the wave buffers are filled. Shared by
// the player, pyxle-media and the tests' file writer.
#pragma once

#include "platform/mmsystem.h"

#include <cstdint>

namespace wav {

// Format tags (the record's first word, or the sub-format of an extensible header).
constexpr uint16_t kTagPcm = 0x0001;
constexpr uint16_t kTagMsAdpcm = 0x0002;
constexpr uint16_t kTagFloat = 0x0003;
constexpr uint16_t kTagALaw = 0x0006;
constexpr uint16_t kTagMuLaw = 0x0007;
constexpr uint16_t kTagImaAdpcm = 0x0011;
constexpr uint16_t kTagExtensible = 0xFFFE;

// The extensible header: cbSize's bytes after the record's 18.
constexpr uint32_t kExtensionSize = 22;
enum ExtensionField : uint32_t {
    kValidBitsAt = 0,   // 16 bits: the bits of each sample that carry sound
    kChannelMaskAt = 2, // 32 bits: the speakers of the channels
    kSubFormatAt = 6,   // 16-byte GUID: the tag in its first word, then kSubFormatTail
};
// The GUID's bytes after its first 4, the same for every sub-format that names a tag.
constexpr uint8_t kSubFormatTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                        0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// How the samples reach the device.
enum class Conversion : int32_t {
    None,    // as the file holds them: 8- or 16-bit PCM
    Int24,   // 24-bit integers: their top 16 bits, rounded
    Int32,   // 32-bit integers: their top 16 bits, rounded
    Float32, // 32-bit floats: scaled by 32768, rounded and held to the 16-bit range
};

// What a format record says of its samples.
struct Layout {
    uint16_t encoding = 0; // the format tag, or the extensible header's sub-format tag
    bool extensible = false;
    bool isFloat = false;
    uint16_t validBits = 0;   // bits of each sample that carry sound
    uint32_t channelMask = 0; // extensible headers only
    Conversion conversion = Conversion::None;
    // The record the device is opened with: 8- or 16-bit PCM of the file's rate and channels.
    WAVEFORMATEX device{};
    // Why the samples cannot be played, in words for the user; empty when they can (the
    // device may still refuse a rate or a channel count it does not take).
    char refusal[128] = {};

    bool Plays() const { return refusal[0] == '\0'; }
    // Whether the device needs a record other than the file's own.
    bool OwnDeviceRecord() const { return extensible || conversion != Conversion::None; }
};

// The layout of record `f` whose extra bytes (cbSize of them) are `extra`.
Layout Describe(const WAVEFORMATEX& f, const uint8_t* extra);

// The name of a known encoding ("PCM", "IEEE float", "IMA ADPCM", ...), or null.
const char* EncodingName(uint16_t tag);

// Bytes of one sample that `c` reads (0 for None).
uint32_t SourceSampleBytes(Conversion c);

// Converts the whole samples of the `size` bytes at `data` in place to 16-bit samples; the
// bytes they now take.
uint32_t ConvertSamples(Conversion c, uint8_t* data, uint32_t size);

// One sample: a 32-bit integer's top 16 bits, rounded to nearest and held to the range (a
// 24-bit sample stands in the top 24 bits); a float scaled by 32768, rounded and held, NaN 0.
int16_t FromInt32(int32_t v);
int16_t FromFloat(float f);

} // namespace wav
