// WAV files made for tests: a RIFF "WAVE" form with a "fmt " chunk (the plain record or the
// extensible header) and a "data" chunk of counting bytes or given samples, each field
// settable so that a test can make any of them lie.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wavfix {

struct Wav {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 8;
    int32_t blockAlign = -1; // -1: channels * bits / 8
    uint32_t fmtSize = 16;   // the "fmt " chunk's stated size; at most 64 of its bytes are written
    uint32_t dataBytes = 4000; // sample bytes written
    int64_t dataSize = -1;     // the "data" chunk's stated size; -1: dataBytes
    bool fmtChunk = true;
    bool dataChunk = true;
    bool listBefore = false; // a LIST chunk between "fmt " and "data", as other writers add
    // The extensible header: the tag becomes 0xFFFE, cbSize and its 22 bytes follow the record
    // (fmtSize still cuts it), and the sub-format GUID names `tag` unless unknownGuid.
    bool extensible = false;
    uint16_t cbSize = 22;
    uint16_t validBits = 0; // 0: bits
    uint32_t channelMask = 0;
    bool unknownGuid = false;
    std::vector<uint8_t> data; // the sample bytes; empty: dataBytes counting bytes
};

// An extensible header of the sub-format `tag`, 40 bytes of record.
Wav Extensible(uint16_t tag, uint16_t bits, uint16_t channels = 1);

// Samples as a file holds them: integers in their low bits / 8 bytes, little-endian; floats
// as their 32 bits.
std::vector<uint8_t> IntSamples(const std::vector<int32_t>& values, uint16_t bits);
std::vector<uint8_t> FloatSamples(const std::vector<float>& values);

// Byte i of the samples.
uint8_t Sample(uint32_t i);

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
inline void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(tag[i]));
}

// The samples alone, bytes [from, from + n).
std::vector<uint8_t> Samples(uint32_t from, uint32_t n);

// The format record alone, fmtSize bytes (an 18-byte record carries cbSize 0).
std::vector<uint8_t> FormatRecord(const Wav& w);

std::vector<uint8_t> Make(const Wav& w);

} // namespace wavfix
