// Icons of our own kind: a resource of type RT_GROUP_ICON whose bytes are a small picture in
// text, "WIDTH HEIGHT" on the first line, then one line of characters per row, each naming a
// static colour ('.' leaves the pixel as it is).
#pragma once

#include "platform/windef.h"

#include <cstdint>
#include <vector>

namespace pyxle::platform::user {

struct IconPixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<int16_t> pixels; // palette indexes, -1 transparent
};

// False when there is no such icon or its bytes are not a picture of at most 64 by 64.
bool LoadIconPixels(HINSTANCE instance, LPCSTR name, IconPixels* icon);
// The same from bytes.
bool ParseIcon(const char* bytes, size_t size, IconPixels* icon);

} // namespace pyxle::platform::user
