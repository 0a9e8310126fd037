// Still pictures: a 1920x1080 8-bit BMP, the same picture run-length coded and as 32-bit pixels
// with bit fields, and as an 8-bit PCX (all written by writers/ at start), each drawn whole
// into an 8-bit target of its size, ours
// against FFmpeg's bmp and pcx decoders through libavcodec. Ours: mImageBMP and mImagePCX over
// the bytes in memory, Draw(0, 0, null). FFmpeg: the file's bytes as one packet, decoded.
#include "bench/PeerRatio.h"
#include "graphics/mBitmap.h"
#include "media/mImageBMP.h"
#include "media/mImagePCX.h"
#include "platform/testing.h"
#include "writers/PictureFixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>
#include <vector>

namespace {

// Compares mImageBMP and mImagePCX with libavcodec on four encodings of one generated picture.
// Each file function encodes its bytes on first use and keeps them, so repeated runs and both
// decoders share them and no encoding is timed. Small wrappers pass the bytes to Ours or Ffmpeg,
// which prepare everything before the loop and decode the whole picture once per iteration.
constexpr int kWidth = 1920, kHeight = 1080;

// Flat bands, gradients and a noisy stripe: runs and literals both occur.
std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> v(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            // Background indexes run from 16 to 79 and hold for 16 pixels along a row: x = 100, y
            // = 50 gives 16 + 200 / 16 = 28.
            uint32_t c = uint32_t(16 + ((x + 2 * y) / 16) % 64);
            // Four rows of every 40 change from pixel to pixel, which gives a run-length coder
            // hardly anything to join. The values stay at or below 250, inside the 256-colour
            // table.
            if (y % 40 < 4) c = uint32_t((x * 31 + y * 17) % 251);
            // The disc of radius 300 is tested last and so covers the stripes too. Its indexes are
            // 100 to 189.
            if ((x - 960) * (x - 960) + (y - 540) * (y - 540) < 300 * 300)
                c = uint32_t(100 + x % 90);
            v[size_t(y) * kWidth + x] = c;
        }
    return v;
}

const std::vector<uint8_t>& BmpFile() {
    static const std::vector<uint8_t> bytes = [] {
        picfix::Bmp b{kWidth, kHeight, 8, Pixels(), picfix::MakeColors(256)};
        return b.Bytes();
    }();
    return bytes;
}

const std::vector<uint8_t>& RunLengthBmpFile() {
    static const std::vector<uint8_t> bytes = [] {
        picfix::Bmp b{kWidth, kHeight, 8, Pixels(), picfix::MakeColors(256)};
        // Only the compression differs from BmpFile, so a difference in time between the two comes
        // from the coding.
        b.compression = bmp::kRle8;
        return b.Bytes();
    }();
    return bytes;
}

// The picture's colours as 32-bit pixels with 8-8-8-8 bit fields in the 124-byte header.
// FFmpeg keeps such pixels as they are; ours become 8-bit indexes through the 4-4-4 table,
// which each Draw builds anew (4096 nearest-colour searches).
const std::vector<uint8_t>& DeepBmpFile() {
    static const std::vector<uint8_t> bytes = [] {
        const std::vector<picfix::Rgb> colors = picfix::MakeColors(256);
        picfix::Bmp b{kWidth, kHeight, 32, Pixels(), {}};
        // Replaces each index by its colour in place: red 0x12, green 0x34, blue 0x56 becomes
        // 0xFF123456. The masks below, in the order red, green, blue, alpha, must match these
        // positions.
        for (uint32_t& v : b.values) {
            const picfix::Rgb& c = colors[v];
            v = 0xFF000000u | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
        }
        b.compression = bmp::kBitFields;
        b.infoSize = bmp::kV5HeaderSize;
        b.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
        return b.Bytes();
    }();
    return bytes;
}

const std::vector<uint8_t>& PcxFile() {
    static const std::vector<uint8_t> bytes = [] {
        picfix::Pcx p{kWidth, kHeight, 8, 1, Pixels()};
        // A PCX header has room for 16 colours only, so a 256-colour palette follows the pixels.
        p.tailPalette = picfix::MakeColors(256);
        return p.Bytes();
    }();
    return bytes;
}

// Reader is one of the picture classes. It reads `bytes` in place, so they must outlive the call;
// the callers pass static vectors.
template <class Reader> void Ours(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    TestResetPlatform();
    Reader image;
    image.OpenMemory(bytes.data(), int32_t(bytes.size()));
    mBitmap target;
    // Open, Create and SetTarget answer 1 for success, whereas Draw below answers 0.
    if (image.Open() != 1 || target.Create(kWidth, kHeight, 8) != 1 ||
        image.SetTarget(&target) != 1) {
        state.SkipWithError("the picture did not open");
        // The target is destroyed before the image, being declared after it, so this path detaches
        // it as the normal one does.
        image.SetTarget(nullptr);
        image.Close();
        return;
    }
    for (auto _ : state) {
        if (image.Draw(0, 0, nullptr) != 0) {
            state.SkipWithError("the picture did not draw");
            break;
        }
        benchmark::DoNotOptimize(target.info->bits[0]);
    }
    image.SetTarget(nullptr);
    image.Close();
    // Counts the 2073600 pixels drawn, not the file's length, so that the throughput of the plain,
    // run-length, 32-bit and PCX files can be compared. Ffmpeg counts the same.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

// Needs no demuxer or codec parameters, because a BMP or PCX file states its own size and depth.
void Ffmpeg(benchmark::State& state, AVCodecID id, const std::vector<uint8_t>& bytes) {
    const AVCodec* codec = avcodec_find_decoder(id);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (!context || avcodec_open2(context, codec, nullptr) < 0 ||
        av_new_packet(packet, int(bytes.size())) < 0) {
        state.SkipWithError("FFmpeg could not open the decoder");
    } else {
        std::memcpy(packet->data, bytes.data(), bytes.size());
        for (auto _ : state) {
            // Sending does not consume the packet: the decoder takes its own reference, so the
            // same one serves every iteration.
            if (avcodec_send_packet(context, packet) < 0 ||
                avcodec_receive_frame(context, frame) < 0) {
                state.SkipWithError("FFmpeg could not decode the picture");
                break;
            }
            benchmark::DoNotOptimize(frame->data[0][0]);
            av_frame_unref(frame);
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight);
    }
    // Reached after success and failure alike; pointers that are still null are accepted.
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
}

// The argument is evaluated before Ours starts its loop, so the first call's encoding is not
// measured.
void OurBmp(benchmark::State& state) {
    Ours<mImageBMP>(state, BmpFile());
}
void OurRunLengthBmp(benchmark::State& state) {
    Ours<mImageBMP>(state, RunLengthBmpFile());
}
void FfmpegRunLengthBmp(benchmark::State& state) {
    Ffmpeg(state, AV_CODEC_ID_BMP, RunLengthBmpFile());
}
void OurDeepBmp(benchmark::State& state) {
    Ours<mImageBMP>(state, DeepBmpFile());
}
void FfmpegDeepBmp(benchmark::State& state) {
    Ffmpeg(state, AV_CODEC_ID_BMP, DeepBmpFile());
}
void OurPcx(benchmark::State& state) {
    Ours<mImagePCX>(state, PcxFile());
}
void FfmpegBmp(benchmark::State& state) {
    Ffmpeg(state, AV_CODEC_ID_BMP, BmpFile());
}
void FfmpegPcx(benchmark::State& state) {
    Ffmpeg(state, AV_CODEC_ID_PCX, PcxFile());
}

} // namespace

// The part of a name after the slash is the same for both decoders of a file, and the part before
// it tells them apart.
int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("ours/Bmp1920x1080", OurBmp)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ffmpeg/Bmp1920x1080", FfmpegBmp)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ours/BmpRle8_1920x1080", OurRunLengthBmp)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ffmpeg/BmpRle8_1920x1080", FfmpegRunLengthBmp)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ours/Bmp32_1920x1080", OurDeepBmp)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ffmpeg/Bmp32_1920x1080", FfmpegDeepBmp)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ours/Pcx1920x1080", OurPcx)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ffmpeg/Pcx1920x1080", FfmpegPcx)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    PeerRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Printed last, once both sides of every pair have had their run.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
