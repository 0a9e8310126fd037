// The pattern fill that the decoders share.
#include "base/bytes.h"

#include <cstddef>
#include <cstring>

PYXLE_VECTOR_CLONES
void FillWords(void* destination, uint16_t pattern, int32_t count) {
    if (count <= 0) return;
    auto* out = static_cast<uint8_t*>(destination);
    size_t bytes = size_t(count) * 2;
    uint8_t lo = uint8_t(pattern), hi = uint8_t(pattern >> 8);
    if (lo == hi) {
        std::memset(out, lo, bytes);
        return;
    }
    // From an odd address the pattern, seen from that byte, runs high byte first.
    size_t i = 0;
    uint8_t first = lo, second = hi;
    if (uintptr_t(out) & 1) {
        out[i++] = lo;
        first = hi;
        second = lo;
    }
    // 32-byte runs of the pattern, stored as whole vectors.
    typedef uint8_t Run __attribute__((vector_size(32)));
    Run run;
    for (int k = 0; k < 32; k += 2) {
        run[k] = first;
        run[k + 1] = second;
    }
    for (; i + 128 <= bytes; i += 128) {
        std::memcpy(out + i, &run, 32);
        std::memcpy(out + i + 32, &run, 32);
        std::memcpy(out + i + 64, &run, 32);
        std::memcpy(out + i + 96, &run, 32);
    }
    for (; i + 32 <= bytes; i += 32) std::memcpy(out + i, &run, 32);
    for (; i < bytes; i++) out[i] = (i & 1) ? hi : lo;
}
