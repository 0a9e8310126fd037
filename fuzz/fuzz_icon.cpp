// The icon picture reader over arbitrary bytes: a picture it accepts has the size it states,
// within 64 by 64, and only static colours or transparent pixels.
#include "platform/user/dialog/icon.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pyxle::platform::user;
    IconPixels icon;
    if (!ParseIcon(reinterpret_cast<const char*>(data), size, &icon)) return 0;
    if (icon.width < 1 || icon.height < 1 || icon.width > 64 || icon.height > 64 ||
        icon.pixels.size() != size_t(icon.width) * size_t(icon.height))
        std::abort();
    for (int16_t p : icon.pixels)
        if (p != -1 && (p < 0 || (p > 9 && p < 246) || p > 255)) std::abort();
    return 0;
}
