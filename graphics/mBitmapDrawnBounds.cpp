// The part of a bitmap that a copy from it puts down: all of it, or with transparency the
// bounds of the pixels that are not the key.
#include "graphics/mBitmap.h"
#include "platform/word_bytes.h"

#include <cstddef>

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;

using pyxle::platform::FirstDifferingByte;
using pyxle::platform::LastDifferingByte;
using pyxle::platform::Load64;

// The first of the pixels from..to of `row` that is not the key, or `to`.
int32_t FirstNotKey(const uint8_t* row, int32_t from, int32_t to, uint8_t key) {
    const uint64_t keys = kOnes * key;
    if (to - from < 8) {
        while (from < to && row[from] == key) from++;
        return from;
    }
    for (int32_t x = from;; x += 8) {
        if (x > to - 8) x = to - 8; // the last word ends the run
        if (uint64_t diff = Load64(row + x) ^ keys) return x + FirstDifferingByte(diff);
        if (x == to - 8) return to;
    }
}

// Past the last of the pixels from..to of `row` that is not the key, or `from`.
int32_t EndNotKey(const uint8_t* row, int32_t from, int32_t to, uint8_t key) {
    const uint64_t keys = kOnes * key;
    if (to - from < 8) {
        while (to > from && row[to - 1] == key) to--;
        return to;
    }
    for (int32_t x = to - 8;; x -= 8) {
        if (x < from) x = from; // the last word begins the run
        if (uint64_t diff = Load64(row + x) ^ keys) return x + LastDifferingByte(diff) + 1;
        if (x == from) return from;
    }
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
