// What the decompressors share: the checks of the formats and the bounded output picture.
#include "platform/vfw/vfw_private.h"

#include <algorithm>
#include <cstring>

namespace pyxle::platform::vfw {

// Checks bitmap headers and works out where colours and rows lie, for the decompressors to share.
// IsEightBitOutput has to accept a header before a PictureTarget is made from it: it turns away a
// height of INT32_MIN, which has no positive counterpart in 32 bits. PictureTarget counts rows
// from the bottom of the picture, whichever way the output stores them.
bool IsEightBitOutput(const BITMAPINFOHEADER* output) {
    return output->biSize == sizeof(BITMAPINFOHEADER) && output->biPlanes == 1 &&
           output->biBitCount == 8 && output->biCompression == BI_RGB && output->biWidth > 0 &&
           output->biHeight != 0 && output->biHeight != INT32_MIN;
}

// The sign of the height is ignored, so a bottom-up input (240) fits a top-down output (-240).
bool SameSize(const BITMAPINFOHEADER* input, const BITMAPINFOHEADER* output) {
    if (input->biHeight == INT32_MIN) return false;
    return input->biWidth == output->biWidth &&
           std::abs(input->biHeight) == std::abs(output->biHeight);
}

int64_t Stride8(int32_t width) {
    // Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8. In 64 bits the addition cannot
    // overflow.
    return (int64_t(width) + 3) & ~int64_t(3);
}

const RGBQUAD* ColorTable(const BITMAPINFOHEADER* header) {
    return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(header) +
                                            sizeof(BITMAPINFOHEADER));
}

int32_t ColorCount(const BITMAPINFOHEADER* header) {
    // Zero means a full table, and a larger count is held to kMaxColors, which bounds the copy in
    // GetPalette.
    if (header->biClrUsed == 0 || header->biClrUsed > DWORD(kMaxColors)) return kMaxColors;
    return int32_t(header->biClrUsed);
}

LRESULT Decompressor::Begin(const BITMAPINFOHEADER*, const BITMAPINFOHEADER*) {
    return ICERR_OK;
}

// The movie's colours are those of the compressed format, which holds the full table of an
// 8-bit picture after its header.
LRESULT Decompressor::GetPalette(const BITMAPINFOHEADER* input, BITMAPINFOHEADER* output) {
    // A deeper movie has no colours of its own: the output keeps its table.
    if (input->biBitCount > 8) return ICERR_UNSUPPORTED;
    if (input->biSize != sizeof(BITMAPINFOHEADER) || !IsEightBitOutput(output)) {
        return ICERR_BADFORMAT;
    }
    int32_t count = ColorCount(input);
    RGBQUAD* to =
        reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(output) + sizeof(BITMAPINFOHEADER));
    std::memmove(to, ColorTable(input), size_t(count) * sizeof(RGBQUAD));
    return count;
}

PictureTarget::PictureTarget(const BITMAPINFOHEADER* output, uint8_t* bits)
    : bits_(bits), width_(output->biWidth), height_(std::abs(output->biHeight)),
      stride_(Stride8(output->biWidth)), topDown_(output->biHeight < 0) {}

uint8_t* PictureTarget::Row(int32_t y) const {
    if (y < 0 || y >= height_) return nullptr;
    // With 4 rows stored top-down, y = 0, the bottom one, is stored row 3.
    int64_t row = topDown_ ? height_ - 1 - y : y;
    return bits_ + row * stride_;
}

void PictureTarget::Fill(int32_t x, int32_t y, int32_t count, uint8_t value) const {
    uint8_t* row = Row(y);
    if (!row) return;
    // Cuts the run to the row: x = -2 with count 5 fills columns 0 to 2. The sum is made in 64
    // bits so that a huge count cannot wrap.
    int64_t from = std::max<int64_t>(x, 0), to = std::min<int64_t>(int64_t(x) + count, width_);
    if (from < to) std::memset(row + from, value, size_t(to - from));
}

} // namespace pyxle::platform::vfw
