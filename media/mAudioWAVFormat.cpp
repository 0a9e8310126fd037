// WAV format records: what they hold, why some cannot play, and the samples converted to the
// 16 bits the wave output takes.
#include "media/mAudioWAVFormat.h"

#include "base/CheckedReader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace wav {

namespace {

// Turns a format record into a Layout, then converts sample data by the Conversion that Layout
// holds. Describe checks the record in steps, and the first one that fails writes its reason into
// `refusal` and returns, so Plays() is false and the device record stays zeroed. A record that
// passes all of them gets a conversion and a 16-bit or 8-bit PCM device record. ConvertSamples
// later takes that conversion with a filled buffer and shrinks the samples in place, one at a time
// through FromInt32 or FromFloat. Nothing is kept between calls.
struct Named {
    uint16_t tag;
    const char* name;
};
constexpr Named kEncodings[] = {
    {kTagPcm, "PCM"},
    {kTagMsAdpcm, "Microsoft ADPCM"},
    {kTagFloat, "IEEE float"},
    {kTagALaw, "A-law"},
    {kTagMuLaw, "mu-law"},
    {kTagImaAdpcm, "IMA ADPCM"},
    {0x0022, "TrueSpeech"},
    {0x0031, "GSM 6.10"},
    {0x0040, "G.721 ADPCM"},
    {0x0050, "MPEG audio"},
    {0x0055, "MP3"},
    {0x00FF, "AAC"},
    {0x0161, "Windows Media Audio"},
    {0x2000, "AC-3"},
    {0xF1AC, "FLAC"},
};

// The encoding that the extensible header's sub-format GUID names; false when the GUID is none
// of the tag-naming ones.
bool SubFormatTag(const uint8_t* guid, uint16_t* tag) {
    SpanReader in(guid, guid + 16);
    uint32_t first = in.Dword();
    // The tag field is 16 bits wide, so a larger first word is turned away rather than cut down to
    // a tag it does not name.
    if (first > 0xFFFF || std::memcmp(in.Bytes(12), kSubFormatTail, 12) != 0) return false;
    *tag = uint16_t(first);
    return true;
}

// The extensible header's fields; false (refused) when it is cut short or names no encoding.
bool ReadExtension(Layout& l, const WAVEFORMATEX& f, const uint8_t* extra) {
    // Checked before any read, since the reader below spans the full 22 bytes; a longer extension
    // passes and its surplus is ignored.
    if (f.cbSize < kExtensionSize || !extra) {
        std::snprintf(l.refusal, sizeof l.refusal,
                      "its extensible header is cut short (%u of its %u bytes)", unsigned(f.cbSize),
                      unsigned(kExtensionSize));
        return false;
    }
    SpanReader in(extra, extra + kExtensionSize);
    l.validBits = in.Word();
    l.channelMask = in.Dword();
    if (!SubFormatTag(in.Bytes(16), &l.encoding)) {
        std::snprintf(l.refusal, sizeof l.refusal,
                      "its extensible header names a sub-format the player does not know");
        return false;
    }
    // The sample width stands in for the zero, which also lets the valid-bits check in Describe
    // pass.
    if (l.validBits == 0) l.validBits = f.wBitsPerSample; // not given
    return true;
}

} // namespace

const char* EncodingName(uint16_t tag) {
    for (const Named& n : kEncodings)
        if (n.tag == tag) return n.name;
    return nullptr;
}

Layout Describe(const WAVEFORMATEX& f, const uint8_t* extra) {
    Layout l;
    l.encoding = f.wFormatTag;
    l.validBits = f.wBitsPerSample;
    l.extensible = f.wFormatTag == kTagExtensible;
    if (l.extensible && !ReadExtension(l, f, extra)) return l;
    l.isFloat = l.encoding == kTagFloat;
    uint32_t bits = f.wBitsPerSample;
    // For an extensible record `encoding` is by now the sub-format's tag, so extensible PCM and
    // float pass here like plain ones.
    if (l.encoding != kTagPcm && !l.isFloat) {
        const char* name = EncodingName(l.encoding);
        if (name)
            std::snprintf(l.refusal, sizeof l.refusal,
                          "it is compressed as %s, which the player does not decode", name);
        else
            std::snprintf(l.refusal, sizeof l.refusal,
                          "its encoding (format tag 0x%04X) is none the player knows",
                          unsigned(l.encoding));
        return l;
    }
    if (l.isFloat && bits != 32) {
        std::snprintf(l.refusal, sizeof l.refusal,
                      "its samples are %u-bit floats; the player takes 32-bit ones",
                      unsigned(bits));
        return l;
    }
    if (!l.isFloat && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        std::snprintf(l.refusal, sizeof l.refusal,
                      "its samples are %u-bit integers; the player takes 8, 16, 24 and 32 bits",
                      unsigned(bits));
        return l;
    }
    // Fewer valid bits than the width are fine: 20 in 24 plays, and the conversion goes by the
    // width alone.
    if (l.validBits > bits) {
        std::snprintf(l.refusal, sizeof l.refusal, "it claims %u valid bits in %u-bit samples",
                      unsigned(l.validBits), unsigned(bits));
        return l;
    }
    // Two channels of 24 bits make 2 × 24 / 8 = 6 bytes; a record claiming 8, as if each sample
    // were padded to 4 bytes, is refused, because ConvertSamples steps through tightly packed
    // samples.
    uint32_t frame = uint32_t(f.nChannels) * bits / 8;
    if (f.nBlockAlign != frame) {
        std::snprintf(l.refusal, sizeof l.refusal,
                      "its block size of %u bytes disagrees with %u channel%s of %u bits (%u "
                      "bytes)",
                      unsigned(f.nBlockAlign), unsigned(f.nChannels), f.nChannels == 1 ? "" : "s",
                      unsigned(bits), unsigned(frame));
        return l;
    }
    l.conversion = l.isFloat    ? Conversion::Float32
                   : bits == 24 ? Conversion::Int24
                   : bits == 32 ? Conversion::Int32
                                : Conversion::None;
    // The sizes are worked out anew because converted samples are narrower: 48000 Hz stereo at 24
    // bits goes from 6 bytes a frame to 4, hence 192000 bytes a second. The block size fits its
    // WORD, as it never exceeds the file's own, which was checked above.
    WAVEFORMATEX& d = l.device;
    d.wFormatTag = kTagPcm;
    d.nChannels = f.nChannels;
    d.nSamplesPerSec = f.nSamplesPerSec;
    d.wBitsPerSample = WORD(bits == 8 ? 8 : 16);
    d.nBlockAlign = WORD(uint32_t(d.nChannels) * d.wBitsPerSample / 8);
    d.nAvgBytesPerSec = d.nSamplesPerSec * d.nBlockAlign;
    d.cbSize = 0;
    return l;
}

uint32_t SourceSampleBytes(Conversion c) {
    switch (c) {
    case Conversion::Int24:
        return 3;
    case Conversion::Int32:
    case Conversion::Float32:
        return 4;
    case Conversion::None:
        break;
    }
    return 0;
}

int16_t FromInt32(int32_t v) {
    // Widened to 64 bits so that adding half a step cannot overflow; 0x00018000 (1.5 steps) gives
    // 2. Only the top needs holding: 0x7FFFFFFF rounds to 32768 and becomes 32767, while the
    // lowest input gives exactly -32768.
    int64_t rounded = (int64_t(v) + 0x8000) >> 16;
    return int16_t(std::min<int64_t>(rounded, INT16_MAX));
}

int16_t FromFloat(float f) {
    // NaN would pass through the clamp, and converting it to an integer is undefined.
    if (std::isnan(f)) return 0;
    // Clamped before rounding, so 1.0 gives 32767 and infinities land on the limits; adding the
    // half afterwards cannot push the floor past either end.
    double scaled = std::clamp(double(f) * 32768.0, double(INT16_MIN), double(INT16_MAX));
    return int16_t(std::floor(scaled + 0.5));
}

uint32_t ConvertSamples(Conversion c, uint8_t* data, uint32_t size) {
    uint32_t width = SourceSampleBytes(c);
    if (width == 0) return size;
    // Sample i is read before its two bytes are written at 2 × i, behind the reader.
    SpanReader in(data, data + size);
    uint32_t i = 0;
    // Stops when less than a whole sample is left: 10 bytes of 24-bit data give 3 samples, so 6
    // bytes, and the odd byte is dropped.
    for (; in.Take(int32_t(width)); i++) {
        const uint8_t* s = in.Bytes(int32_t(width));
        int16_t v = 0;
        if (c == Conversion::Int24)
            v = FromInt32(
                int32_t(uint32_t(s[0]) << 8 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 24));
        else if (c == Conversion::Int32)
            v = FromInt32(int32_t(GetU32(s)));
        else
            v = FromFloat(std::bit_cast<float>(GetU32(s)));
        // `v` is complete before this store, which matters for the first sample, where the output
        // overlaps the bytes just read. The low byte goes first, as PCM output expects.
        data[2 * i] = uint8_t(uint16_t(v));
        data[2 * i + 1] = uint8_t(uint16_t(v) >> 8);
    }
    return i * 2;
}

} // namespace wav
