// A small BI_RLE8 writer for tests: pictures given top-down, one byte per pixel, coded bottom
// row first with runs, literal stretches, end-of-line and end-of-picture escapes; a frame
// coded against the one before moves over unchanged stretches with delta escapes.
#pragma once

#include <cstdint>
#include <vector>

namespace rle8 {

using Picture = std::vector<std::vector<uint8_t>>; // rows, top first

// The whole picture, or only what differs from `previous` (same size) when given.
std::vector<uint8_t> Encode(const Picture& picture, const Picture* previous = nullptr);

} // namespace rle8
