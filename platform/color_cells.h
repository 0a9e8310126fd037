// The colour cells through which pictures deeper than 8 bits become 8-bit indexes, whoever reads
// them (the picture readers, the video decompressors): 4096 cells, one for each 4 bits of red,
// green and blue, red highest, each holding the index of the nearest colour of an 8-bit
// picture's colour table. Colours are given as bytes, so that the header needs no platform
// types and serves every build.
#pragma once

#include <cstdint>

namespace pyxle::platform {

constexpr int32_t kColorCells = 4096;

// The cell of an 8-bit red, green and blue: the top 4 bits of each.
constexpr int32_t ColorCell(uint32_t red, uint32_t green, uint32_t blue) {
    return int32_t((red & 0xF0) << 4 | (green & 0xF0) | (blue & 0xFF) >> 4);
}
// The cell of a 16-bit pixel of 5 bits each, red highest (5-5-5).
constexpr int32_t ColorCell555(uint32_t word) {
    return int32_t((word >> 11 & 15) << 8 | (word >> 6 & 15) << 4 | (word >> 1 & 15));
}
// The cell of a 16-bit pixel of 5 bits of red, 6 of green, 5 of blue (5-6-5).
constexpr int32_t ColorCell565(uint32_t word) {
    return int32_t((word >> 12 & 15) << 8 | (word >> 7 & 15) << 4 | (word >> 1 & 15));
}

// The index of the colour nearest to red, green and blue (by squared distance) among `count`
// entries of four bytes each, blue, green, red and a reserved byte (a colour table's order):
// the first of equals; an entry within 1 ends the search. -1 without entries.
inline int32_t NearestColorIndex(const uint8_t* entries, uint32_t count, uint8_t red, uint8_t green,
                                 uint8_t blue) {
    uint32_t best = UINT32_MAX;
    int32_t result = -1;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* e = entries + 4 * i;
        int32_t b = int32_t(blue) - e[0], g = int32_t(green) - e[1], r = int32_t(red) - e[2];
        uint32_t d = uint32_t(r * r + g * g + b * b);
        if (d < best) {
            best = d;
            result = int32_t(i);
            if (d <= 1) break;
        }
    }
    return result;
}

// Fills the 4096 cells of `table` with nearest(red, green, blue) of each cell's colour, at most
// 255. A channel's step n stands for the 8-bit value 17 n, so that white stays white and black
// black.
template <typename Nearest> void FillColorCells(uint8_t* table, Nearest nearest) {
    for (int32_t cell = 0; cell < kColorCells; cell++) {
        int32_t index = nearest(uint8_t((cell >> 8) * 17), uint8_t((cell >> 4 & 15) * 17),
                                uint8_t((cell & 15) * 17));
        table[cell] = uint8_t(index < 0 ? 0 : index > 255 ? 255 : index);
    }
}

// Fills the cells with the nearest of `count` colours stored as NearestColorIndex reads them.
inline void FillColorCells(uint8_t* table, const uint8_t* entries, uint32_t count) {
    FillColorCells(table, [&](uint8_t red, uint8_t green, uint8_t blue) {
        return NearestColorIndex(entries, count, red, green, blue);
    });
}

} // namespace pyxle::platform
