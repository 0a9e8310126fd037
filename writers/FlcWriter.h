// Writes FLIC animations (FLC, and FLI for test fixtures): the file and frame headers, the
// chunk encoders, and whole animations from their pictures.
#pragma once

#include "media/FlicFormat.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace flc {

using ChunkType = flic::ChunkType;
using enum flic::ChunkType;

struct Rgb {
    uint8_t red, green, blue;
    bool operator==(const Rgb&) const = default;
};
using Palette = std::array<Rgb, 256>;

// One frame as the viewer sees it: width * height colour indexes, top row first.
struct Picture {
    std::vector<uint8_t> pixels;
    Palette palette;
};

struct Chunk {
    uint16_t type;
    std::vector<uint8_t> body; // without the 6-byte chunk header
};

enum class Kind { Flc, Fli };

// Lays out a file from frames of chunks. FLC headers carry the offsets of the first and
// second frames; FLI headers carry none.
class FlcWriter {
public:
    // speed: milliseconds per frame (FLC) or 1/70 s (FLI).
    FlcWriter(Kind kind, int width, int height, uint32_t speed);

    void AddFrame(std::vector<Chunk> chunks);
    // The frame after the last one, which turns the last frame back into the first; not
    // counted in the header's frame count.
    void AddRingFrame(std::vector<Chunk> chunks);
    std::vector<uint8_t> Bytes() const;

private:
    Kind kind_;
    int width_, height_;
    uint32_t speed_;
    std::vector<std::vector<Chunk>> frames_;
    bool ring_ = false;
};

// ---- Chunk bodies. `before` null: every entry (one packet of 256); else the entries that
// differ from `before`, in packets of runs.
std::vector<uint8_t> Color256Body(const Palette& palette, const Palette* before = nullptr);
// Components are written divided by 4 (the reader multiplies them by 4).
std::vector<uint8_t> Color64Body(const Palette& palette, const Palette* before = nullptr);
std::vector<uint8_t> ByteRunBody(const std::vector<uint8_t>& pixels, int width, int height);
// Rows that differ, as word packets; unchanged rows become skip opcodes and the last pixel of
// an odd-width row its own opcode.
std::vector<uint8_t> DeltaFlcBody(const std::vector<uint8_t>& before,
                                  const std::vector<uint8_t>& after, int width, int height);
// The rows from the first to the last that differ, as byte packets.
std::vector<uint8_t> DeltaFliBody(const std::vector<uint8_t>& before,
                                  const std::vector<uint8_t>& after, int width, int height);
// The rows as they are, width bytes each.
std::vector<uint8_t> FliCopyBody(const std::vector<uint8_t>& pixels, int width, int height);

// ---- Whole animations: frame 0 as a full palette and BYTE_RUN, each later frame as the
// palette entries that changed and a delta, and the ring frame back to frame 0. An FLC writes
// COLOR_256 and DELTA_FLC, an FLI COLOR_64 and DELTA_FLI. All pictures are width * height.
std::vector<uint8_t> WriteAnimation(Kind kind, int width, int height, uint32_t speed,
                                    const std::vector<Picture>& frames);
// Writes the bytes to a file; false when that fails.
bool SaveFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace flc
