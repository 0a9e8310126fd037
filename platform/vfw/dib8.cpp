// Uncompressed 8-bit pictures (BI_RGB), bottom-up or top-down, rows padded to 4 bytes: each
// row copied to its place in the output's row order.
#include "platform/vfw/vfw_private.h"

#include <algorithm>
#include <cstring>

namespace pyxle::platform::vfw {

namespace {

class Dib8Decompressor : public Decompressor {
public:
    bool Reads(const BITMAPINFOHEADER* input) const override {
        return input->biSize == sizeof(BITMAPINFOHEADER) && input->biBitCount == 8 &&
               input->biCompression == BI_RGB && input->biWidth > 0;
    }

    DWORD Decompress(const BITMAPINFOHEADER* input, const uint8_t* data,
                     const BITMAPINFOHEADER* output, uint8_t* bits) override {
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
};

} // namespace

bool TakesDib8(DWORD handler) {
    return handler == 0 || handler == mmioFOURCC('D', 'I', 'B', ' ') ||
           handler == mmioFOURCC('R', 'A', 'W', ' ');
}

std::unique_ptr<Decompressor> MakeDib8Decompressor(DWORD) {
    return std::make_unique<Dib8Decompressor>();
}

} // namespace pyxle::platform::vfw
