// UTF-8 one code point at a time: typed text from the display, and password edits, which keep
// their text as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pyxle::platform {

inline bool IsUtf8Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The code point of the sequence at `p` (a text ending at a 0 byte, `*p` not that 0), `p`
// moved past it. A broken sequence (a stray continuation byte, one cut short, an overlong
// form, a surrogate, beyond U+10FFFF) answers false with `p` moved past what it took, at least
// one byte and never the byte that cut it short.
inline bool DecodeUtf8(const char*& p, uint32_t* code) {
    auto lead = static_cast<unsigned char>(*p++);
    if (lead < 0x80) {
        *code = lead;
        return true;
    }
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (more == 0 || lead > 0xF4) return false;
    uint32_t c = lead & (0x3Fu >> more);
    for (int i = 0; i < more; i++) {
        auto next = static_cast<unsigned char>(*p);
        if (!IsUtf8Continuation(next)) return false; // also stops at the terminator
        c = (c << 6) | (next & 0x3Fu);
        p++;
    }
    static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    *code = c;
    return true;
}

// The UTF-8 bytes of `code` in `out`, and how many; 0 for a surrogate or beyond U+10FFFF.
inline size_t EncodeUtf8(uint32_t code, char out[4]) {
    if (code < 0x80) {
        out[0] = char(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = char(0xC0 | (code >> 6));
        out[1] = char(0x80 | (code & 0x3F));
        return 2;
    }
    if (code >= 0xD800 && code <= 0xDFFF) return 0;
    if (code < 0x10000) {
        out[0] = char(0xE0 | (code >> 12));
        out[1] = char(0x80 | ((code >> 6) & 0x3F));
        out[2] = char(0x80 | (code & 0x3F));
        return 3;
    }
    if (code > 0x10FFFF) return 0;
    out[0] = char(0xF0 | (code >> 18));
    out[1] = char(0x80 | ((code >> 12) & 0x3F));
    out[2] = char(0x80 | ((code >> 6) & 0x3F));
    out[3] = char(0x80 | (code & 0x3F));
    return 4;
}

} // namespace pyxle::platform
