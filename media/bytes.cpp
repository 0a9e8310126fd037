// The byte helpers that the decoders share.
#include "media/mFile.h"

#include <cstring>

void CopyBytes(void* destination, const void* source, int32_t count) {
    if (count > 0) std::memmove(destination, source, size_t(count));
}

void FillBytes(void* destination, uint8_t value, int32_t count) {
    if (count > 0) std::memset(destination, value, size_t(count));
}

void FillWords(void* destination, uint16_t pattern, int32_t count) {
    if (count <= 0) return;
    auto* out = static_cast<uint8_t*>(destination);
    uint8_t lo = uint8_t(pattern), hi = uint8_t(pattern >> 8);
    size_t bytes = size_t(count) * 2;
    if (lo == hi) {
        std::memset(out, lo, bytes);
        return;
    }
    // Lay down one 64-byte run of the pattern, then copy it; a tail of whole words follows.
    uint8_t run[64];
    for (size_t i = 0; i < sizeof run; i += 2) {
        run[i] = lo;
        run[i + 1] = hi;
    }
    size_t i = 0;
    for (; i + sizeof run <= bytes; i += sizeof run) std::memcpy(out + i, run, sizeof run);
    std::memcpy(out + i, run, bytes - i);
}
