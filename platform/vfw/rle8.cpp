// The 8-bit run-length decompressor (BI_RLE8): runs, literal stretches padded to 16 bits, end
// of line, end of picture and delta moves. Pixels the data does not reach keep what the
// output held, so delta frames build on the frame before.
#include "platform/vfw/vfw_private.h"

namespace pyxle::platform::vfw {

namespace {

constexpr uint8_t kEscape = 0;
constexpr uint8_t kEndOfLine = 0;
constexpr uint8_t kEndOfPicture = 1;
constexpr uint8_t kDelta = 2;

class Rle8Decompressor : public Decompressor {
public:
    bool Reads(const BITMAPINFOHEADER* input) const override {
        return input->biSize == sizeof(BITMAPINFOHEADER) && input->biBitCount == 8 &&
               input->biCompression == BI_RLE8 && input->biWidth > 0;
    }

    DWORD Decompress(const BITMAPINFOHEADER* input, const uint8_t* data,
                     const BITMAPINFOHEADER* output, uint8_t* bits) override {
        PictureTarget picture(output, bits);
        ByteSource in(data, input->biSizeImage);
        // Positions are kept in 64 bits: counts and moves only add up, never wrap.
        int64_t x = 0, y = 0;
        uint8_t first, second;
        while (y < picture.Height() && in.Get(&first) && in.Get(&second)) {
            if (first != kEscape) {
                Run(picture, x, y, first, second);
                x += first;
            } else if (second == kEndOfLine) {
                x = 0;
                y++;
            } else if (second == kEndOfPicture) {
                break;
            } else if (second == kDelta) {
                uint8_t dx, dy;
                if (!in.Get(&dx) || !in.Get(&dy)) break;
                x += dx;
                y += dy;
            } else {
                Literal(picture, in, x, y, second);
                x += second;
            }
        }
        return ICERR_OK;
    }

private:
    static void Run(const PictureTarget& picture, int64_t x, int64_t y, int32_t count,
                    uint8_t value) {
        if (x < picture.Width()) picture.Fill(int32_t(x), int32_t(y), count, value);
    }

    static void Literal(const PictureTarget& picture, ByteSource& in, int64_t x, int64_t y,
                        int32_t count) {
        for (int32_t i = 0; i < count; i++) {
            uint8_t value;
            if (!in.Get(&value)) return;
            if (x + i < picture.Width()) picture.Put(int32_t(x + i), int32_t(y), value);
        }
        if (count & 1) in.Skip(1); // stretches are padded to 16 bits
    }
};

} // namespace

bool TakesRle8(DWORD handler) {
    return handler == mmioFOURCC('M', 'R', 'L', 'E') || handler == mmioFOURCC('m', 'r', 'l', 'e');
}

std::unique_ptr<Decompressor> MakeRle8Decompressor(DWORD) {
    return std::make_unique<Rle8Decompressor>();
}

} // namespace pyxle::platform::vfw
