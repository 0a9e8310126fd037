// Eight bytes at a time: a load at any alignment, and where in memory order the first and the
// last of a word's bytes lie whose bits `diff` are set (the word xor another).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace pyxle::platform {

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline int32_t FirstDifferingByte(uint64_t diff) {
    return (std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                       : std::countl_zero(diff)) /
           8;
}

inline int32_t LastDifferingByte(uint64_t diff) {
    return 7 - (std::endian::native == std::endian::little ? std::countl_zero(diff)
                                                           : std::countr_zero(diff)) /
                   8;
}

} // namespace pyxle::platform
