// Pictures, palettes and padded frames for FLIC fixtures.
#include "writers/FlicFixtures.h"

namespace flicfix {

// MakeAnimation pairs MakePixels' picture for each frame number with a palette that it carries
// along and alters, and callers hand the result to the FLIC writer. PadFrames works at the other
// end, on the bytes of a finished file, walking its frames by their size fields. The results
// depend on the arguments alone, so a test can build the same picture again to compare with.
flc::Palette MakePalette(int seed, bool sixBits) {
    flc::Palette p;
    uint8_t mask = sixBits ? 0xFC : 0xFF;
    for (int i = 0; i < 256; i++)
        p[i] = {uint8_t((i * 7 + seed * 13) & mask), uint8_t((i * 3 + seed * 5 + 1) & mask),
                uint8_t((255 - i + seed) & mask)};
    return p;
}

std::vector<uint8_t> MakePixels(int width, int height, int k) {
    std::vector<uint8_t> px(size_t(width) * height);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint8_t v = uint8_t(10 + y / 3);
            // The noise leaves k out, so these rows stay equal between frames except where the
            // block or the last column crosses them.
            if (y % 5 == 2) v = uint8_t((x * 31 + y * 17 + (x * y) % 7) & 0xFF);
            // The remainder wraps the block's corner back into the picture: at width 10, frame 4
            // starts it at column 12 % 10 = 2.
            int bx = (k * 3) % (width > 1 ? width : 1), by = (k * 2) % (height > 1 ? height : 1);
            if (x >= bx && x < bx + 5 && y >= by && y < by + 4) v = uint8_t(200 + k);
            if (x == width - 1 && y % 3 == k % 3) v = uint8_t(100 + k); // the last column
            px[size_t(y) * width + x] = v;
        }
    }
    return px;
}

std::vector<flc::Picture> MakeAnimation(int width, int height, int n, bool fli) {
    std::vector<flc::Picture> frames;
    flc::Palette palette = MakePalette(0, fli);
    for (int k = 0; k < n; k++) {
        // The edit stays in `palette` for frame 3 as well, until frame 4 replaces the whole table.
        // Its components (8, 8, 12) are multiples of 4, so they survive six-bit storage.
        if (k == 2)
            for (int i : {3, 4, 5, 90, 255}) palette[i] = {uint8_t(4 * k), 8, 12};
        if (k == 4) palette = MakePalette(4, fli);
        frames.push_back({MakePixels(width, height, k), palette});
    }
    return frames;
}

std::vector<uint8_t> PadFrames(const std::vector<uint8_t>& bytes, size_t pad, uint8_t fill) {
    auto u32 = [](const uint8_t* p) {
        return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
    };
    auto put32 = [](uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
    };
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + 128);
    size_t at = 128, frame = 0;
    while (at + 16 <= bytes.size()) {
        uint32_t size = u32(&bytes[at]);
        // A size below the 16-byte frame header, or one past the end, ends the walk; bytes from
        // there on are not copied.
        if (size < 16 || at + size > bytes.size()) break;
        size_t start = out.size();
        out.insert(out.end(), bytes.begin() + long(at), bytes.begin() + long(at + size));
        out.insert(out.end(), pad, fill);
        put32(&out[start], uint32_t(size + pad));
        // Padding frame 0 moves frame 1: with a 100-byte frame 0 and a pad of 10, it starts at 238
        // instead of 228. The first frame stays at 128.
        if (frame == 1 && out[4] == 0x12) put32(&out[84], uint32_t(start)); // FLC's oframe2
        at += size;
        frame++;
    }
    put32(&out[0], uint32_t(out.size()));
    return out;
}

} // namespace flicfix
