// Other compressions through FFmpeg's libavcodec, in a library of its own (pyxle_vfw_avcodec,
// built only where libavcodec is found) that the programs playing movies link and add at start,
// so that others never load libavcodec: Cinepak and Microsoft Video 1. Each decoded picture, in
// whatever colour format the codec gives, is reduced to the output's 8-bit colour table through a
// table of 4-bit red, green and blue.
#include "platform/color_cells.h"
#include "platform/vfw/vfw_private.h"
#include "platform/vfw_avcodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace pyxle::platform::vfw {

namespace {

using pyxle::platform::ColorCell;
using pyxle::platform::FillColorCells;
using pyxle::platform::kColorCells;

// Decodes movie frames through libavcodec and reduces each picture to the output's 8-bit colours.
// UseAvcodecDecompressor registers two functions, one telling whether a handler code is taken and
// one making the decompressor for it. Begin must succeed before Decompress, since it creates the
// context, frame and packet used there; they are kept between frames because a compressed frame
// may build on the one before. Decompress sends one packet, receives one picture and hands it to
// Reduce, which looks each pixel up in a colour table rebuilt only when the output's colours
// change.
struct CodecName {
    DWORD handler;
    AVCodecID codec;
};
// Codes are compared exactly, so each is listed in capitals and in small letters; a mixed spelling
// such as 'Cvid' is not taken.
constexpr CodecName kCodecs[] = {
    {mmioFOURCC('c', 'v', 'i', 'd'), AV_CODEC_ID_CINEPAK},
    {mmioFOURCC('C', 'V', 'I', 'D'), AV_CODEC_ID_CINEPAK},
    {mmioFOURCC('M', 'S', 'V', 'C'), AV_CODEC_ID_MSVIDEO1},
    {mmioFOURCC('m', 's', 'v', 'c'), AV_CODEC_ID_MSVIDEO1},
    {mmioFOURCC('C', 'R', 'A', 'M'), AV_CODEC_ID_MSVIDEO1},
    {mmioFOURCC('c', 'r', 'a', 'm'), AV_CODEC_ID_MSVIDEO1},
    {mmioFOURCC('W', 'H', 'A', 'M'), AV_CODEC_ID_MSVIDEO1},
    {mmioFOURCC('w', 'h', 'a', 'm'), AV_CODEC_ID_MSVIDEO1},
};

AVCodecID CodecOf(DWORD handler) {
    for (const CodecName& c : kCodecs)
        if (c.handler == handler) return c.codec;
    return AV_CODEC_ID_NONE;
}

class AvcodecDecompressor : public Decompressor {
public:
    explicit AvcodecDecompressor(AVCodecID codec) : codec_(codec) {}
    // Works without an earlier Begin too, as libavcodec's free functions accept null pointers.
    ~AvcodecDecompressor() override { Close(); }

    // The codec decodes only its own compression: another one under its handler code (a stream
    // header that names Cinepak over a format of Indeo, say) would decode as noise.
    bool Reads(const BITMAPINFOHEADER* input) const override {
        return input->biSize == sizeof(BITMAPINFOHEADER) && input->biWidth > 0 &&
               CodecOf(input->biCompression) == codec_;
    }

    LRESULT Begin(const BITMAPINFOHEADER* input, const BITMAPINFOHEADER*) override {
        // The same formats again (as every ICDecompress checks): the decoder goes on.
        if (context_ && input->biWidth == width_ && input->biHeight == height_ &&
            input->biBitCount == bitCount_)
            return ICERR_OK;
        Close();
        av_log_set_level(AV_LOG_QUIET); // damaged frames are answered, not printed
        const AVCodec* decoder = avcodec_find_decoder(codec_);
        if (!decoder) return ICERR_UNSUPPORTED;
        context_ = avcodec_alloc_context3(decoder);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!context_ || !frame_ || !packet_) {
            Close();
            return ICERR_UNSUPPORTED;
        }
        context_->width = input->biWidth;
        context_->height = std::abs(input->biHeight);
        context_->bits_per_coded_sample = input->biBitCount;
        context_->thread_count = 1;
        if (avcodec_open2(context_, decoder, nullptr) < 0) {
            Close();
            return ICERR_BADFORMAT;
        }
        width_ = input->biWidth;
        height_ = input->biHeight;
        bitCount_ = input->biBitCount;
        sentPalette_ = false;
        return ICERR_OK;
    }

    DWORD Decompress(const BITMAPINFOHEADER* input, const uint8_t* data,
                     const BITMAPINFOHEADER* output, uint8_t* bits) override {
        size_t size = data ? input->biSizeImage : 0;
        // av_new_packet takes an int and adds its padding to it, so the sum must stay within
        // INT32_MAX. Null data counts as size 0 and is refused here as well.
        if (size == 0 || size > size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE)
            return DWORD(ICERR_BADPARAM);
        if (av_new_packet(packet_, int(size)) < 0) return DWORD(ICERR_UNSUPPORTED);
        std::memcpy(packet_->data, data, size); // the packet's padding follows, zeroed
        if (input->biBitCount == 8 && !sentPalette_) {
            // The 8-bit decoders take their colours with the first packet.
            uint8_t* palette =
                av_packet_new_side_data(packet_, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
            // If there is no memory for the palette, the frame is still sent and sentPalette_
            // stays false, so the next one tries again.
            if (palette) {
                const RGBQUAD* colors = ColorTable(input);
                for (int32_t i = 0; i < kMaxColors; i++) {
                    // One native 32-bit number per colour, opaque alpha on top: red 255, green
                    // 128, blue 0 gives 0xFFFF8000.
                    uint32_t argb = 0xFF000000u | uint32_t(colors[i].rgbRed) << 16 |
                                    uint32_t(colors[i].rgbGreen) << 8 | colors[i].rgbBlue;
                    std::memcpy(palette + 4 * i, &argb, 4);
                }
                sentPalette_ = true;
            }
        }
        int sent = avcodec_send_packet(context_, packet_);
        // Released whether or not sending worked: the decoder holds its own reference to what it
        // needs, and packet_ is used again for the next frame.
        av_packet_unref(packet_);
        if (sent < 0) return DWORD(ICERR_BADFORMAT);
        // An answer that no picture is ready yet counts as a failure too, and `bits` is then left
        // untouched.
        if (avcodec_receive_frame(context_, frame_) < 0) return DWORD(ICERR_BADFORMAT);
        Reduce(output, bits);
        av_frame_unref(frame_);
        return ICERR_OK;
    }

private:
    // The stored size and depth stay behind, but Begin compares them only while context_ is set.
    void Close() {
        avcodec_free_context(&context_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        context_ = nullptr;
    }

    // The colour cells of the output's colour table, made again only when the table changed.
    void BuildTable(const BITMAPINFOHEADER* output) {
        const RGBQUAD* colors = ColorTable(output);
        if (!table_.empty() && std::memcmp(colors, tableColors_, sizeof tableColors_) == 0) return;
        std::memcpy(tableColors_, colors, sizeof tableColors_);
        table_.assign(kColorCells, 0);
        FillColorCells(table_.data(), reinterpret_cast<const uint8_t*>(tableColors_), kMaxColors);
    }

    uint8_t Nearest(uint32_t r, uint32_t g, uint32_t b) const {
        return table_[size_t(ColorCell(r, g, b))];
    }

    void Reduce(const BITMAPINFOHEADER* output, uint8_t* bits) {
        BuildTable(output);
        PictureTarget picture(output, bits);
        // The decoder may report another size than the output's; only the area common to both is
        // written, and the rest of `bits` stays as it was.
        int32_t width = std::min(picture.Width(), frame_->width);
        int32_t height = std::min(picture.Height(), frame_->height);
        auto format = AVPixelFormat(frame_->format);
        for (int32_t y = 0; y < height; y++) {
            // Decoded rows run top-down; the picture counts its rows from the bottom.
            uint8_t* to = picture.Row(picture.Height() - 1 - y);
            // linesize is the distance between rows in bytes, which may include padding or be
            // negative, so it cannot be derived from the width.
            const uint8_t* from = frame_->data[0] + int64_t(y) * frame_->linesize[0];
            for (int32_t x = 0; x < width; x++) {
                uint32_t r, g, b;
                if (format == AV_PIX_FMT_RGB24) {
                    r = from[3 * x], g = from[3 * x + 1], b = from[3 * x + 2];
                } else if (format == AV_PIX_FMT_BGR24) {
                    b = from[3 * x], g = from[3 * x + 1], r = from[3 * x + 2];
                } else if (format == AV_PIX_FMT_RGB555LE) {
                    uint32_t v = uint32_t(from[2 * x]) | uint32_t(from[2 * x + 1]) << 8;
                    // Five bits moved up by three reach 248 at most, but Nearest keeps only the
                    // top four bits, where 248 and 255 are the same.
                    r = (v >> 10 & 31) << 3, g = (v >> 5 & 31) << 3, b = (v & 31) << 3;
                } else if (format == AV_PIX_FMT_PAL8) {
                    uint32_t argb;
                    // The second plane holds the palette, in the layout that Decompress packs its
                    // colours in.
                    std::memcpy(&argb, frame_->data[1] + 4 * from[x], 4);
                    r = argb >> 16 & 255, g = argb >> 8 & 255, b = argb & 255;
                } else {
                    return; // a colour format this reduction does not know
                }
                to[x] = Nearest(r, g, b);
            }
        }
    }

    AVCodecID codec_;
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int32_t width_ = 0, height_ = 0, bitCount_ = 0;
    bool sentPalette_ = false;
    std::vector<uint8_t> table_;
    RGBQUAD tableColors_[kMaxColors] = {};
};

// A listed code is still declined when this libavcodec has no decoder for it, so that ICOpen can
// go on to the next entry.
bool TakesAvcodec(DWORD handler) {
    AVCodecID codec = CodecOf(handler);
    return codec != AV_CODEC_ID_NONE && avcodec_find_decoder(codec) != nullptr;
}

std::unique_ptr<Decompressor> MakeAvcodecDecompressor(DWORD handler) {
    return std::make_unique<AvcodecDecompressor>(CodecOf(handler));
}

} // namespace

} // namespace pyxle::platform::vfw

// Has to run before ICOpen is asked for these codes. A repeated call adds nothing, as
// AddDecompressor recognises TakesAvcodec.
void UseAvcodecDecompressor() {
    using namespace pyxle::platform::vfw;
    AddDecompressor(DecompressorEntry{TakesAvcodec, MakeAvcodecDecompressor});
}
