// Latin-1 to UTF-8 and back, for titles and message boxes.
#include "platform/sdl/sdl.h"
#include "platform/utf8.h"

namespace pyxle::platform::sdl {

std::string Utf8FromLatin1(const char* text) {
    std::string out;
    if (!text) return out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        if (*p < 0x80) {
            out += char(*p);
        } else {
            // Two bytes are enough up to 0xFF: 0xE9 becomes 0xC3 0xA9.
            out += char(0xC0 | (*p >> 6));
            out += char(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

std::string Latin1FromUtf8(const char* utf8) {
    std::string out;
    if (!utf8) return out;
    for (const char* p = utf8; *p;) {
        uint32_t code = 0;
        // The loop has no step of its own, so DecodeUtf8 must move p on even where it fails; what
        // lies beyond Latin-1, such as U+20AC, is dropped without a substitute.
        if (DecodeUtf8(p, &code) && code <= 0xFF) out += char(code);
    }
    return out;
}

} // namespace pyxle::platform::sdl
