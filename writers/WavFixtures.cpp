// The WAV writer: the RIFF form, its format record and its counting samples.
#include "writers/WavFixtures.h"

#include <algorithm>

namespace wavfix {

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

std::vector<uint8_t> Make(const Wav& w) {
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
