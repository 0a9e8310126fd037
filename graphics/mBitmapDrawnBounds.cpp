// The part of a bitmap that a copy from it puts down: all of it, or with transparency the
// bounds of the pixels that are not the key.
#include "graphics/mBitmap.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;

// The first of the pixels from..to of `row` that is not the key, or `to`.
int32_t FirstNotKey(const uint8_t* row, int32_t from, int32_t to, uint8_t key) {
    const uint64_t keys = kOnes * key;
    int32_t x = from;
    for (; x + 8 <= to; x += 8) {
        uint64_t w;
        std::memcpy(&w, row + x, sizeof w);
        if (w != keys) break;
    }
    while (x < to && row[x] == key) x++;
    return x;
}

// Past the last of the pixels from..to of `row` that is not the key, or `from`.
int32_t EndNotKey(const uint8_t* row, int32_t from, int32_t to, uint8_t key) {
    const uint64_t keys = kOnes * key;
    int32_t x = to;
    for (; x - 8 >= from; x -= 8) {
        uint64_t w;
        std::memcpy(&w, row + x - 8, sizeof w);
        if (w != keys) break;
    }
    while (x > from && row[x - 1] == key) x--;
    return x;
}

} // namespace

RECT mBitmap::DrawnBounds() const {
    const BitmapInfo* b = info;
    const RECT whole{0, 0, b->width, b->height};
    if (!(b->flags & kFlagTransparent) || b->bitCount != 8 || b->width <= 0 || b->height <= 0)
        return whole;
    const uint8_t key = uint8_t(b->transparentIndex);
    auto row = [b](int32_t y) { return b->topRow + ptrdiff_t(y) * b->rowStep; };
    int32_t top = 0, bottom = b->height;
    while (top < bottom && FirstNotKey(row(top), 0, b->width, key) == b->width) top++;
    if (top == bottom) return RECT{0, 0, 0, 0};
    while (FirstNotKey(row(bottom - 1), 0, b->width, key) == b->width) bottom--;
    // Between them only the pixels outside the columns found so far can widen the bounds.
    int32_t left = b->width, right = 0;
    for (int32_t y = top; y < bottom; y++) {
        left = FirstNotKey(row(y), 0, left, key);
        right = EndNotKey(row(y), right, b->width, key);
    }
    return RECT{left, top, right, bottom};
}
