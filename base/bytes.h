// Byte helpers shared by every reader and blitter: little-endian reads of outside bytes,
// four-character codes, and copies and fills of runs.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Clones of a hot loop that use AVX2 where the processor has it, chosen once at load time.
// Not under clang: its dispatcher gets a name of its own there, which callers in other files
// do not reach. Only where the loader resolves the choice (ELF's indirect functions): not on
// Windows.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__)
#define PYXLE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PYXLE_VECTOR_CLONES
#endif

// Four-character codes and format tags: little-endian words, first character in the low byte.
constexpr uint32_t FourCC(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 |
           uint32_t(uint8_t(code[2])) << 16 | uint32_t(uint8_t(code[3])) << 24;
}

// Little-endian reads of outside bytes.
inline uint16_t GetU16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Copies count bytes (nothing when count <= 0); the ranges may overlap.
inline void CopyBytes(void* destination, const void* source, int32_t count) {
    if (count > 0) std::memmove(destination, source, size_t(count));
}
// Sets count bytes to value (nothing when count <= 0).
inline void FillBytes(void* destination, uint8_t value, int32_t count) {
    if (count > 0) std::memset(destination, value, size_t(count));
}
// Writes count copies of pattern, low byte first: 2 * count bytes at any alignment.
void FillWords(void* destination, uint16_t pattern, int32_t count);

// Copies the short runs that packets carry with a few unaligned moves (overlapping at the
// end, never past it); the ranges must not overlap.
inline void CopyRun(uint8_t* destination, const uint8_t* source, int32_t n) {
    if (n > 256) {
        std::memcpy(destination, source, size_t(n));
    } else if (n > 32) {
        // (A plain memcpy of a size known to be small becomes a slow string move here.)
        for (int32_t i = 0; i < n - 32; i += 32) std::memcpy(destination + i, source + i, 32);
        std::memcpy(destination + n - 32, source + n - 32, 32);
    } else if (n >= 16) {
        std::memcpy(destination, source, 16);
        std::memcpy(destination + n - 16, source + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(destination, source, 8);
        std::memcpy(destination + n - 8, source + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(destination, source, 4);
        std::memcpy(destination + n - 4, source + n - 4, 4);
    } else if (n >= 2) {
        std::memcpy(destination, source, 2);
        std::memcpy(destination + n - 2, source + n - 2, 2);
    } else if (n == 1) {
        *destination = *source;
    }
}

// Stores n bytes (at most 32) of a pattern that repeats every 8 bytes, `eight` low byte first,
// with a few unaligned moves. A pattern that repeats every 2 bytes stays in step when n is even,
// as every store then starts at an even distance from the destination.
inline void StorePattern(uint8_t* destination, uint64_t eight, int32_t n) {
    if (n >= 16) {
        std::memcpy(destination, &eight, 8);
        std::memcpy(destination + 8, &eight, 8);
        std::memcpy(destination + n - 16, &eight, 8);
        std::memcpy(destination + n - 8, &eight, 8);
    } else if (n >= 8) {
        std::memcpy(destination, &eight, 8);
        std::memcpy(destination + n - 8, &eight, 8);
    } else if (n >= 4) {
        std::memcpy(destination, &eight, 4);
        std::memcpy(destination + n - 4, &eight, 4);
    } else {
        for (int32_t i = 0; i < n; i++) destination[i] = uint8_t(eight >> (8 * i));
    }
}

// 2 * count bytes of the pattern, low byte first.
inline void FillWordRun(uint8_t* destination, uint16_t pattern, int32_t count) {
    int32_t n = 2 * count;
    if (n > 32 || n <= 0) return FillWords(destination, pattern, count);
    static_assert(std::endian::native == std::endian::little, "the pattern is stored as a word");
    StorePattern(destination, pattern * uint64_t(0x0001000100010001), n);
}

// n bytes of one value.
inline void FillByteRun(uint8_t* destination, uint8_t value, int32_t n) {
    if (n > 32 || n <= 0) return FillBytes(destination, value, n);
    StorePattern(destination, value * uint64_t(0x0101010101010101), n);
}
