// The WAV writer: the RIFF form, its format record and its counting samples.
#include "writers/WavFixtures.h"

#include "media/mAudioWAVFormat.h"

#include <algorithm>
#include <bit>

namespace wavfix {

// Builds WAV files in memory, with header fields that a test can set apart from the data really
// written. Make puts the chunks together, taking the format record from FormatRecord and, when no
// data is given, the counting bytes from Samples. A counting byte depends only on its index, so a
// test can work out what belongs at any offset. The added i >> 8 makes successive blocks of 256
// differ: index 0 gives 0, index 256 gives 1.
uint8_t Sample(uint32_t i) {
    return uint8_t(i * 7 + (i >> 8));
}

std::vector<uint8_t> Samples(uint32_t from, uint32_t n) {
    std::vector<uint8_t> out(n);
    for (uint32_t i = 0; i < n; i++) out[i] = Sample(from + i);
    return out;
}

std::vector<uint8_t> FormatRecord(const Wav& w) {
    std::vector<uint8_t> f;
    // A negative blockAlign asks for the computed one: 2 channels of 16 bits give 4.
    uint32_t align = w.blockAlign >= 0 ? uint32_t(w.blockAlign) : w.channels * w.bits / 8u;
    Put16(f, w.extensible ? wav::kTagExtensible : w.tag);
    Put16(f, w.channels);
    Put32(f, w.rate);
    Put32(f, w.rate * align);
    Put16(f, align);
    Put16(f, w.bits);
    if (w.extensible) {
        Put16(f, w.cbSize);
        Put16(f, w.validBits);
        Put32(f, w.channelMask);
        // The real tag opens the sub-format GUID, since the tag field above holds the extensible
        // marker. Changing the tail makes the GUID unknown.
        Put32(f, w.tag);
        for (uint8_t b : wav::kSubFormatTail) f.push_back(w.unknownGuid ? uint8_t(b ^ 0x5A) : b);
    }
    // Cuts or zero-fills the record to fmtSize, but to no more than 64 bytes, while Make still
    // declares the full fmtSize.
    f.resize(std::min<uint32_t>(w.fmtSize, 64), 0);
    return f;
}

Wav Extensible(uint16_t tag, uint16_t bits, uint16_t channels) {
    Wav w;
    w.extensible = true;
    w.tag = tag;
    w.bits = bits;
    w.channels = channels;
    // 18 is the 16 bytes of plain fields plus the two of cbSize.
    w.fmtSize = 18 + wav::kExtensionSize;
    return w;
}

std::vector<uint8_t> IntSamples(const std::vector<int32_t>& values, uint16_t bits) {
    std::vector<uint8_t> out;
    // Low byte first: -2 at 24 bits becomes FE FF FF.
    for (int32_t v : values)
        for (int b = 0; b < bits / 8; b++) out.push_back(uint8_t(uint32_t(v) >> (8 * b)));
    return out;
}

std::vector<uint8_t> FloatSamples(const std::vector<float>& values) {
    std::vector<uint8_t> out;
    for (float v : values) Put32(out, std::bit_cast<uint32_t>(v));
    return out;
}

std::vector<uint8_t> Make(const Wav& w) {
    std::vector<uint8_t> body;
    PutTag(body, "WAVE");
    if (w.fmtChunk) {
        PutTag(body, "fmt ");
        Put32(body, w.fmtSize);
        std::vector<uint8_t> f = FormatRecord(w);
        body.insert(body.end(), f.begin(), f.end());
        // The pad byte keeps the next chunk on an even offset and is not counted in the chunk's
        // size.
        if (f.size() % 2) body.push_back(0);
    }
    if (w.listBefore) {
        PutTag(body, "LIST");
        Put32(body, 8);
        PutTag(body, "INFO");
        PutTag(body, "abcd");
    }
    if (w.dataChunk) {
        PutTag(body, "data");
        std::vector<uint8_t> s = w.data.empty() ? Samples(0, w.dataBytes) : w.data;
        // A dataSize of 0 or more replaces the declared size only; the bytes that follow stay the
        // same.
        Put32(body, w.dataSize >= 0 ? uint32_t(w.dataSize) : uint32_t(s.size()));
        body.insert(body.end(), s.begin(), s.end());
    }
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    // The size counts from "WAVE" on, without the first 8 bytes: a 16-byte format and 100 data
    // bytes give 4 + 24 + 108 = 136.
    Put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace wavfix
