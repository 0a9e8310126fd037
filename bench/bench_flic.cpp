// FLIC decoding: a 640x480 FLC of 200 frames with moving content (written with our encoder
// at start), every frame decoded, ours against FFmpeg's flic decoder through libavcodec.
// Ours: mImageFlic over memory, SeekFrame through all frames (the last step through the ring
// frame) and each drawn into an 8-bit target. FFmpeg: the same file demuxed by libavformat
// from memory beforehand, so that its figure is the decoder's alone, and each packet decoded.
#include "bench/PeerRatio.h"
#include "graphics/mBitmap.h"
#include "media/mImageFlic.h"
#include "platform/testing.h"
#include "writers/FlcWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Compares mImageFlic with libavcodec on one generated animation. File encodes it on first use and
// keeps it for the life of the process, so both benchmarks read identical bytes and the encoding
// stays outside the timed loops. OurFlic works straight from those bytes, while FfmpegFlic first
// has Demux turn them into packets through MemoryReader. One iteration is 200 frames on either
// side, so the two fps counters compare directly.
constexpr int kWidth = 640, kHeight = 480, kFrames = 200;

// A still patterned background with discs drifting over it and a band sweeping down.
std::vector<uint8_t> Picture(int k) {
    std::vector<uint8_t> px(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++)
            px[size_t(y) * kWidth + x] = uint8_t(16 + ((x + 2 * y) / 8) % 64);
    // Each disc has its own range of indexes, clear of the background's 16 to 79: disc 0 uses 96
    // to 118, disc 5 uses 216 to 238.
    for (int d = 0; d < 6; d++) {
        // The angle makes one full turn in kFrames and is multiplied by whole numbers below, so
        // the discs' paths close when the animation loops.
        double t = 2 * 3.14159265 * k / kFrames;
        int r = 30 + 6 * d;
        // The swing is half the picture less the radius, which keeps the disc inside the edges.
        int cx = int(kWidth / 2 + (kWidth / 2 - r) * std::sin(t * (d + 1) + d));
        int cy = int(kHeight / 2 + (kHeight / 2 - r) * std::cos(t * (d % 3 + 1) + 2 * d));
        for (int y = std::max(0, cy - r); y < std::min(kHeight, cy + r); y++)
            for (int x = std::max(0, cx - r); x < std::min(kWidth, cx + r); x++) {
                int dd = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (dd < r * r)
                    px[size_t(y) * kWidth + x] = uint8_t(96 + 24 * d + dd * 23 / (r * r));
            }
    }
    // The band moves 7 rows a frame and wraps: frame 68 starts at 476 and shows only 4 of its 12
    // rows. It does not close with the loop, as frame 200 would start at row 440, not 0.
    int band = (k * 7) % kHeight;
    for (int y = band; y < std::min(kHeight, band + 12); y++)
        std::memset(&px[size_t(y) * kWidth], 250, kWidth);
    return px;
}

const std::vector<uint8_t>& File() {
    static const std::vector<uint8_t> bytes = [] {
        flc::Palette palette;
        // The blue ramp wraps modulo 256, so entry 100 gets 300 - 256 = 44.
        for (int i = 0; i < 256; i++) palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)};
        std::vector<flc::Picture> frames;
        for (int k = 0; k < kFrames; k++) frames.push_back({Picture(k), palette});
        return flc::WriteAnimation(flc::Kind::Flc, kWidth, kHeight, 60, frames);
    }();
    return bytes;
}

void OurFlic(benchmark::State& state) {
    TestResetPlatform();
    const std::vector<uint8_t>& bytes = File();
    mImageFlic image;
    // The bytes are static and so outlive the image that reads them.
    image.OpenMemory(bytes.data(), int32_t(bytes.size()));
    mBitmap target;
    if (image.Open() != 1 || target.Create(kWidth, kHeight, 8) != 1 ||
        image.SetTarget(&target) != 1) {
        state.SkipWithError("the FLIC did not open");
        return;
    }
    for (auto _ : state) {
        // Runs through frames 1 to 199 and then 0, so every iteration ends on the frame from which
        // the next one steps on.
        for (int k = 1; k <= kFrames; k++) {
            image.SeekFrame(k % kFrames, 0); // frame 200 is frame 0 again, through the ring
            image.Draw(0, 0, nullptr);
        }
        benchmark::DoNotOptimize(target.info->bits[0]);
    }
    // The target is declared after the image and is destroyed first, so it is detached here.
    image.SetTarget(nullptr);
    // The rate is 200 times the iterations over the measured time: 50 ms an iteration gives 4000
    // fps.
    state.counters["fps"] =
        benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}

// libavformat reading from the bytes in memory.
struct MemoryReader {
    // Borrowed, not owned. Read and Seek keep the position within 0 to the size, so the
    // subtraction in Read cannot wrap.
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
    static int Read(void* opaque, uint8_t* buffer, int size) {
        auto* r = static_cast<MemoryReader*>(opaque);
        size_t n = std::min(size_t(size), r->bytes->size() - r->at);
        // libavformat expects AVERROR_EOF at the end of the data, not a count of 0.
        if (n == 0) return AVERROR_EOF;
        std::memcpy(buffer, r->bytes->data() + r->at, n);
        r->at += n;
        return int(n);
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* r = static_cast<MemoryReader*>(opaque);
        // AVSEEK_SIZE asks for the total length and must leave the position alone.
        if (whence == AVSEEK_SIZE) return int64_t(r->bytes->size());
        // The mask drops flags such as AVSEEK_FORCE that may be combined with the origin.
        int64_t to = (whence & 3) == SEEK_CUR   ? int64_t(r->at) + offset
                     : (whence & 3) == SEEK_END ? int64_t(r->bytes->size()) + offset
                                                : offset;
        if (to < 0 || to > int64_t(r->bytes->size())) return -1;
        r->at = size_t(to);
        return to;
    }
};

// The file's packets and the stream's parameters, demuxed once.
struct Demuxed {
    // Raw pointers without a destructor: FfmpegFlic frees them, also when Demux fails halfway.
    std::vector<AVPacket*> packets;
    AVCodecParameters* parameters = nullptr;
};

bool Demux(Demuxed* out) {
    MemoryReader reader{&File()};
    const int kBuffer = 1 << 16;
    // The buffer has to come from av_malloc, because libavformat may free or replace it.
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    AVIOContext* io = avio_alloc_context(buffer, kBuffer, 0, &reader, MemoryReader::Read, nullptr,
                                         MemoryReader::Seek);
    AVFormatContext* format = avformat_alloc_context();
    // Setting pb before the open makes libavformat read through the callbacks instead of opening a
    // path.
    format->pb = io;
    bool ok = avformat_open_input(&format, nullptr, av_find_input_format("flic"), nullptr) == 0 &&
              avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1;
    if (ok) {
        out->parameters = avcodec_parameters_alloc();
        avcodec_parameters_copy(out->parameters, format->streams[0]->codecpar);
        AVPacket* packet = av_packet_alloc();
        // The read comes before the count test, so one packet beyond the 200 may be fetched; it is
        // not stored, and av_packet_free releases it.
        while (av_read_frame(format, packet) == 0 && int(out->packets.size()) < kFrames) {
            // The clone holds its own reference to the data, so it stays valid after the format
            // context is closed.
            out->packets.push_back(av_packet_clone(packet));
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        ok = int(out->packets.size()) == kFrames;
    }
    // Closing leaves a caller's pb alone, so the I/O context is freed separately, and through
    // io->buffer, since the first buffer may have been replaced. A failed open has already set
    // format to null, which the close accepts.
    avformat_close_input(&format);
    av_freep(&io->buffer);
    avio_context_free(&io);
    return ok;
}

void FfmpegFlic(benchmark::State& state) {
    Demuxed demuxed;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_FLIC);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    if (!Demux(&demuxed) || !context ||
        avcodec_parameters_to_context(context, demuxed.parameters) < 0 ||
        avcodec_open2(context, codec, nullptr) < 0) {
        state.SkipWithError("FFmpeg could not open the FLIC");
    } else {
        for (auto _ : state) {
            for (AVPacket* packet : demuxed.packets) {
                // One packet must yield one frame at once; a request for more input is also
                // negative and counts as a failure.
                if (avcodec_send_packet(context, packet) < 0 ||
                    avcodec_receive_frame(context, frame) < 0) {
                    state.SkipWithError("FFmpeg could not decode a frame");
                    break;
                }
                benchmark::DoNotOptimize(frame->data[0][0]);
                av_frame_unref(frame);
            }
        }
        state.counters["fps"] =
            benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
    }
    // Both branches end here; the FFmpeg free functions accept pointers that are still null.
    av_frame_free(&frame);
    avcodec_free_context(&context);
    for (AVPacket*& p : demuxed.packets) av_packet_free(&p);
    avcodec_parameters_free(&demuxed.parameters);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("ours/Flic640", OurFlic)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ffmpeg/Flic640", FfmpegFlic)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    PeerRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratios need the results of both sides, so they are printed after the run.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
