// Pictures, palettes and hand-made chunk bodies for FLIC fixtures written with the FLIC writer.
#pragma once

#include "writers/FlcWriter.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace flicfix {

// Colours that differ per seed; FLI palettes keep multiples of 4 (6 bits per component).
flc::Palette MakePalette(int seed, bool sixBits);

// Flat background, a noisy band and a block that moves with k: runs, literals, changed and
// unchanged rows all occur from one frame to the next.
std::vector<uint8_t> MakePixels(int width, int height, int k);

// n frames whose palette changes at frames 2 (a few entries) and 4 (many).
std::vector<flc::Picture> MakeAnimation(int width, int height, int n, bool fli);

// A chunk body written byte by byte.
struct Body {
    std::vector<uint8_t> bytes;
    Body& u8(std::initializer_list<int> values) {
        for (int v : values) bytes.push_back(uint8_t(v));
        return *this;
    }
    Body& u16(std::initializer_list<int> values) {
        for (int v : values) {
            bytes.push_back(uint8_t(v));
            bytes.push_back(uint8_t(v >> 8));
        }
        return *this;
    }
    Body& fill(size_t n, uint8_t v) {
        bytes.insert(bytes.end(), n, v);
        return *this;
    }
    operator std::vector<uint8_t>() const { return bytes; }
};

// The animation with `pad` bytes of `fill` after the last chunk of every frame, each frame's
// size counting them; the header's file size and second-frame offset follow.
std::vector<uint8_t> PadFrames(const std::vector<uint8_t>& bytes, size_t pad, uint8_t fill = 0);

} // namespace flicfix
