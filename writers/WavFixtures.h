// WAV files made for tests: a RIFF "WAVE" form with a "fmt " chunk and a "data" chunk of
// counting bytes, each field settable so that a test can make any of them lie.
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
};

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
