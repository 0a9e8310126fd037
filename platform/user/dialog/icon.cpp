// Icons as text pictures in the static colours.
#include "platform/user/dialog/icon.h"

#include "platform/kernel.h"

namespace pyxle::platform::user {
namespace {

// Turns a text picture into palette indexes, either from bytes or from a resource found by name.
// The size is read and bounded first, then each pixel character is looked up, and the caller's
// icon is written only after the whole picture has parsed. A failure therefore leaves it as it
// was.
constexpr int32_t kMaxSide = 64;

int16_t ColorOf(char c) {
    static const struct {
        char c;
        int16_t index;
    } kColors[] = {
        {'k', 0},   {'r', 1},   {'g', 2},   {'y', 3},   {'b', 4},   {'m', 5},
        {'c', 6},   {'s', 7},   {'d', 248}, {'R', 249}, {'G', 250}, {'Y', 251},
        {'B', 252}, {'M', 253}, {'C', 254}, {'w', 255}, {'.', -1},
    };
    for (const auto& k : kColors)
        if (k.c == c) return k.index;
    // Kept apart from -1, which is a valid transparent pixel, so that the parser can reject
    // unknown characters.
    return -2;
}

bool ReadNumber(const char* bytes, size_t size, size_t* at, int32_t* out) {
    while (*at < size && bytes[*at] == ' ') (*at)++;
    int32_t n = 0;
    size_t start = *at;
    // Stops once n passes the limit, so a long run of digits can't overflow: 9999 stops at 99,
    // which the caller rejects.
    while (*at < size && bytes[*at] >= '0' && bytes[*at] <= '9' && n <= kMaxSide)
        n = n * 10 + (bytes[(*at)++] - '0');
    *out = n;
    return *at > start;
}

} // namespace

bool ParseIcon(const char* bytes, size_t size, IconPixels* icon) {
    if (!bytes || !icon) return false;
    size_t at = 0;
    int32_t width = 0, height = 0;
    if (!ReadNumber(bytes, size, &at, &width) || !ReadNumber(bytes, size, &at, &height))
        return false;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    if (at >= size || bytes[at] != '\n') return false;
    at++;
    std::vector<int16_t> pixels(size_t(width) * size_t(height), -1);
    for (int32_t y = 0; y < height; y++) {
        for (int32_t x = 0; x < width; x++) {
            if (at >= size) return false;
            int16_t c = ColorOf(bytes[at++]);
            if (c == -2) return false;
            pixels[size_t(y) * size_t(width) + size_t(x)] = c;
        }
        // The line break after a row is optional, but one inside a row is an unknown character and
        // fails the parse.
        if (at < size && bytes[at] == '\n') at++;
    }
    icon->width = width;
    icon->height = height;
    icon->pixels = std::move(pixels);
    return true;
}

bool LoadIconPixels(HINSTANCE instance, LPCSTR name, IconPixels* icon) {
    HRSRC found = FindResourceA(instance, name, RT_GROUP_ICON);
    if (!found) return false;
    auto* bytes = static_cast<const char*>(LockResource(LoadResource(instance, found)));
    return ParseIcon(bytes, SizeofResource(instance, found), icon);
}

} // namespace pyxle::platform::user
