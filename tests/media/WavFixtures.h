// WAV files made for tests: a RIFF "WAVE" form with a "fmt " chunk and a "data" chunk of
// counting bytes, each field settable so that a test can make any of them lie.
#pragma once

#include <algorithm>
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
inline uint8_t Sample(uint32_t i) {
    return uint8_t(i * 7 + (i >> 8));
}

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
inline std::vector<uint8_t> Samples(uint32_t from, uint32_t n) {
    std::vector<uint8_t> out(n);
    for (uint32_t i = 0; i < n; i++) out[i] = Sample(from + i);
    return out;
}

// The format record alone, fmtSize bytes (an 18-byte record carries cbSize 0).
inline std::vector<uint8_t> FormatRecord(const Wav& w) {
    std::vector<uint8_t> f;
    uint32_t align = w.blockAlign >= 0 ? uint32_t(w.blockAlign) : w.channels * w.bits / 8u;
    Put16(f, w.tag);
    Put16(f, w.channels);
    Put32(f, w.rate);
    Put32(f, w.rate * align);
    Put16(f, align);
    Put16(f, w.bits);
    f.resize(std::min<uint32_t>(w.fmtSize, 64), 0);
    return f;
}

inline std::vector<uint8_t> Make(const Wav& w) {
    std::vector<uint8_t> body;
    PutTag(body, "WAVE");
    if (w.fmtChunk) {
        PutTag(body, "fmt ");
        Put32(body, w.fmtSize);
        std::vector<uint8_t> f = FormatRecord(w);
        body.insert(body.end(), f.begin(), f.end());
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
        Put32(body, w.dataSize >= 0 ? uint32_t(w.dataSize) : w.dataBytes);
        std::vector<uint8_t> s = Samples(0, w.dataBytes);
        body.insert(body.end(), s.begin(), s.end());
    }
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    Put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace wavfix
