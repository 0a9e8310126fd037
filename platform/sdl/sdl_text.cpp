// Latin-1 to UTF-8 and back, for titles, message boxes and typed text.
#include "platform/sdl/sdl.h"

namespace pyxle::platform::sdl {

// Converts zero-terminated text between Latin-1 and UTF-8, with null giving an empty string. Bytes
// from 0x80 up become two; on the way back, incomplete sequences and characters above 0xFF are
// dropped.
std::string Utf8FromLatin1(const char* text) {
    std::string out;
    if (!text) return out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        if (*p < 0x80) {
            out += char(*p);
        } else {
            out += char(0xC0 | (*p >> 6));
            out += char(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

std::string Latin1FromUtf8(const char* utf8) {
    std::string out;
    if (!utf8) return out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        unsigned char lead = *p++;
        if (lead < 0x80) {
            out += char(lead);
            continue;
        }
        int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        if (more == 0) continue; // a stray continuation byte
        // Keeps the lead's payload bits: 0xC3 0xA9 starts as 3, then (3 << 6) | 0x29 gives 0xE9.
        uint32_t code = lead & (0x3F >> more);
        bool whole = true;
        for (int i = 0; i < more; i++) {
            // The offending byte is not consumed, so it is read next as a lead.
            if ((*p & 0xC0) != 0x80) { // also stops at the terminator
                whole = false;
                break;
            }
            code = (code << 6) | (*p++ & 0x3F);
        }
        if (whole && code >= 0x80 && code <= 0xFF) out += char(code);
    }
    return out;
}

} // namespace pyxle::platform::sdl
