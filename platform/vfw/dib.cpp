// Uncompressed pictures, bottom-up or top-down, rows padded to 4 bytes: 8-bit ones (BI_RGB) copied
// row by row to their place in the output's row order, deeper ones (16-bit 5-5-5 BI_RGB, 16-bit
// BI_BITFIELDS of 5-5-5 or 5-6-5, 24- and 32-bit BI_RGB) reduced to the output's colour table
// through its colour cells. A frame shorter than its rows fills what it holds.
#include "platform/color_cells.h"
#include "platform/vfw/vfw_private.h"

#include <algorithm>
#include <cstring>

namespace pyxle::platform::vfw {

namespace {

// How a deep pixel is laid out.
enum class Layout { None, Rgb555, Rgb565, Bgr24, Bgrx32 };

// The bit fields that follow a plain header: red, green and blue masks.
constexpr uint32_t kRed555 = 0x7C00, kGreen555 = 0x03E0, kBlue555 = 0x001F;
constexpr uint32_t kRed565 = 0xF800, kGreen565 = 0x07E0, kBlue565 = 0x001F;

uint32_t Mask(const BITMAPINFOHEADER* input, int32_t k) {
    const uint8_t* at = reinterpret_cast<const uint8_t*>(input) + sizeof(BITMAPINFOHEADER) + 4 * k;
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

Layout LayoutOf(const BITMAPINFOHEADER* input) {
    if (input->biCompression == BI_RGB) {
        switch (input->biBitCount) {
        case 16:
            return Layout::Rgb555;
        case 24:
            return Layout::Bgr24;
        case 32:
            return Layout::Bgrx32;
        default:
            return Layout::None;
        }
    }
    if (input->biCompression == BI_BITFIELDS && input->biBitCount == 16) {
        uint32_t r = Mask(input, 0), g = Mask(input, 1), b = Mask(input, 2);
        if (r == kRed555 && g == kGreen555 && b == kBlue555) return Layout::Rgb555;
        if (r == kRed565 && g == kGreen565 && b == kBlue565) return Layout::Rgb565;
    }
    return Layout::None;
}

// Bytes per stored row of a picture `width` wide at `bits` per pixel: padded to 4.
int64_t Stride(int32_t width, int32_t bits) {
    return (int64_t(width) * bits + 31) / 32 * 4;
}

class DibDecompressor : public Decompressor {
public:
    bool Reads(const BITMAPINFOHEADER* input) const override {
        if (input->biSize != sizeof(BITMAPINFOHEADER) || input->biWidth <= 0) return false;
        if (input->biBitCount == 8) return input->biCompression == BI_RGB;
        return LayoutOf(input) != Layout::None;
    }

    // A deep picture's cells are made from the output's colours, again only when they changed.
    LRESULT Begin(const BITMAPINFOHEADER* input, const BITMAPINFOHEADER* output) override {
        if (input->biBitCount == 8) return ICERR_OK;
        const RGBQUAD* colors = ColorTable(output);
        uint32_t count = uint32_t(ColorCount(output));
        if (cellsMade_ && count == cellColorCount_ &&
            std::memcmp(colors, cellColors_, count * sizeof(RGBQUAD)) == 0)
            return ICERR_OK;
        std::memcpy(cellColors_, colors, count * sizeof(RGBQUAD));
        cellColorCount_ = count;
        FillColorCells(cells_, reinterpret_cast<const uint8_t*>(cellColors_), count);
        cellsMade_ = true;
        return ICERR_OK;
    }

    DWORD Decompress(const BITMAPINFOHEADER* input, const uint8_t* data,
                     const BITMAPINFOHEADER* output, uint8_t* bits) override {
        if (input->biBitCount == 8) return Copy(input, data, output, bits);
        return Reduce(input, data, output, bits);
    }

private:
    static DWORD Copy(const BITMAPINFOHEADER* input, const uint8_t* data,
                      const BITMAPINFOHEADER* output, uint8_t* bits) {
        PictureTarget picture(output, bits);
        int64_t stride = Stride8(input->biWidth);
        int64_t size = data ? input->biSizeImage : 0;
        bool topDown = input->biHeight < 0;
        for (int32_t row = 0; row < picture.Height(); row++) {
            int64_t at = row * stride;
            if (at >= size) break; // a short frame leaves the rows it lacks as they were
            int64_t length = std::min<int64_t>(picture.Width(), size - at);
            int32_t y = topDown ? picture.Height() - 1 - row : row;
            std::memcpy(picture.Row(y), data + at, size_t(length));
        }
        return ICERR_OK;
    }

    // Each stored row's pixels to indexes, as far as the data holds whole pixels. An empty
    // frame (a dropped one) leaves the picture as it was; one that holds data but not every
    // pixel answers ICERR_BADIMAGESIZE.
    DWORD Reduce(const BITMAPINFOHEADER* input, const uint8_t* data, const BITMAPINFOHEADER* output,
                 uint8_t* bits) const {
        Layout layout = LayoutOf(input);
        if (layout == Layout::None || !cellsMade_) return DWORD(ICERR_BADFORMAT);
        PictureTarget picture(output, bits);
        const int32_t bytesPerPixel = input->biBitCount / 8;
        const int64_t stride = Stride(input->biWidth, input->biBitCount);
        const int64_t size = data ? input->biSizeImage : 0;
        if (size == 0) return ICERR_OK;
        const bool topDown = input->biHeight < 0;
        const int32_t width = picture.Width(), height = picture.Height();
        bool whole = true;
        for (int32_t row = 0; row < height && whole; row++) {
            int64_t at = row * stride;
            int64_t pixels = at < size ? (size - at) / bytesPerPixel : 0;
            int32_t count = int32_t(std::min<int64_t>(width, pixels));
            whole = count == width;
            int32_t y = topDown ? height - 1 - row : row;
            ReduceRow(layout, data + (count > 0 ? at : 0), picture.Row(y), count);
        }
        return whole ? DWORD(ICERR_OK) : DWORD(ICERR_BADIMAGESIZE);
    }

    void ReduceRow(Layout layout, const uint8_t* from, uint8_t* to, int32_t count) const {
        switch (layout) {
        case Layout::Rgb555:
            for (int32_t x = 0; x < count; x++, from += 2)
                to[x] = cells_[ColorCell555(uint32_t(from[0]) | uint32_t(from[1]) << 8)];
            return;
        case Layout::Rgb565:
            for (int32_t x = 0; x < count; x++, from += 2)
                to[x] = cells_[ColorCell565(uint32_t(from[0]) | uint32_t(from[1]) << 8)];
            return;
        case Layout::Bgr24:
            for (int32_t x = 0; x < count; x++, from += 3)
                to[x] = cells_[ColorCell(from[2], from[1], from[0])];
            return;
        case Layout::Bgrx32:
            for (int32_t x = 0; x < count; x++, from += 4)
                to[x] = cells_[ColorCell(from[2], from[1], from[0])];
            return;
        case Layout::None:
            return;
        }
    }

    uint8_t cells_[kColorCells] = {};
    RGBQUAD cellColors_[kMaxColors] = {};
    uint32_t cellColorCount_ = 0;
    bool cellsMade_ = false;
};

} // namespace

bool TakesDib(DWORD handler) {
    for (DWORD name : {mmioFOURCC('D', 'I', 'B', ' '), mmioFOURCC('d', 'i', 'b', ' '),
                       mmioFOURCC('R', 'G', 'B', ' '), mmioFOURCC('r', 'g', 'b', ' '),
                       mmioFOURCC('R', 'A', 'W', ' '), mmioFOURCC('r', 'a', 'w', ' ')})
        if (handler == name) return true;
    return handler == 0;
}

std::unique_ptr<Decompressor> MakeDibDecompressor(DWORD) {
    return std::make_unique<DibDecompressor>();
}

} // namespace pyxle::platform::vfw
