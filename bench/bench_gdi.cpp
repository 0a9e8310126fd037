// BitBlt between full-screen 8-bit DIB sections, against plain row copies and table lookups.
#include "bench/PeerRatio.h"
#include "platform/gdi.h"
#include "platform/testing.h"

#include <cstring>
#include <vector>

namespace {

// Four timings over the same 1920x1080 byte pixels: BitBlt between two memory DCs, once with equal
// colour tables and once with one reversed, and two plain loops that do the equivalent work on
// vectors. Blit and Rows fill their sources with the same pattern, so each pair moves the same
// data. The initialiser of `registered` enters all four during static initialisation, before main
// runs.
constexpr int kWidth = 1920, kHeight = 1080;

struct Section {
    HDC dc;
    uint8_t* bits;
};

Section MakeSection(const std::vector<RGBQUAD>& colors) {
    // BITMAPINFO itself declares room for one colour only, so the header and all 256 entries are
    // laid out in a byte buffer: 40 + 256 * 4 = 1064 bytes.
    std::vector<uint8_t> storage(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* info = reinterpret_cast<BITMAPINFO*>(storage.data());
    // The width of 1920 is a multiple of 4, so DIB rows carry no padding and the pixels form one
    // block of kWidth * kHeight bytes. Blit's fill loop depends on that.
    info->bmiHeader =
        BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
    std::memcpy(storage.data() + sizeof(BITMAPINFOHEADER), colors.data(), 256 * sizeof(RGBQUAD));
    Section s{CreateCompatibleDC(nullptr), nullptr};
    void* bits = nullptr;
    SelectObject(s.dc, CreateDIBSection(s.dc, info, DIB_RGB_COLORS, &bits, nullptr, 0));
    s.bits = static_cast<uint8_t*>(bits);
    return s;
}

// A grey ramp, upwards or reversed.
std::vector<RGBQUAD> Colors(bool reversed) {
    std::vector<RGBQUAD> colors(256);
    for (int i = 0; i < 256; i++) {
        // Reversed, index 0 is white and 255 black, so source index 10 (grey 10) has its exact
        // match at target index 245. Rows builds the same mapping in its table.
        BYTE v = BYTE(reversed ? 255 - i : i);
        colors[i] = RGBQUAD{v, v, v, 0};
    }
    return colors;
}

void Bytes(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

void Blit(benchmark::State& state, bool translated) {
    TestResetPlatform();
    Section source = MakeSection(Colors(false));
    Section target = MakeSection(Colors(translated));
    // 7 is odd, so the low byte runs through all 256 values before it repeats; i = 37 gives 259,
    // stored as 3.
    for (int i = 0; i < kWidth * kHeight; i++) source.bits[i] = uint8_t(i * 7);
    for (auto _ : state) {
        BitBlt(target.dc, 0, 0, kWidth, kHeight, source.dc, 0, 0, SRCCOPY);
        // Makes the compiler treat the written pixels as observed, so the copying cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    Bytes(state);
    TestResetPlatform();
}

void Rows(benchmark::State& state, bool translate) {
    std::vector<uint8_t> source(size_t(kWidth) * kHeight), target(source.size());
    for (size_t i = 0; i < source.size(); i++) source[i] = uint8_t(i * 7);
    uint8_t map[256];
    for (int i = 0; i < 256; i++) map[i] = uint8_t(255 - i);
    for (auto _ : state) {
        for (int y = 0; y < kHeight; y++) {
            const uint8_t* s = source.data() + size_t(y) * kWidth;
            uint8_t* d = target.data() + size_t(y) * kWidth;
            if (translate) {
                for (int x = 0; x < kWidth; x++) d[x] = map[s[x]];
            } else {
                std::memcpy(d, s, kWidth);
            }
        }
        benchmark::ClobberMemory();
    }
    Bytes(state);
}

int registered = [] {
    benchmark::RegisterBenchmark("ours/Identity", [](benchmark::State& s) { Blit(s, false); });
    benchmark::RegisterBenchmark("memcpy/Identity", [](benchmark::State& s) { Rows(s, false); });
    benchmark::RegisterBenchmark("ours/Translated", [](benchmark::State& s) { Blit(s, true); });
    benchmark::RegisterBenchmark("lookup/Translated", [](benchmark::State& s) { Rows(s, true); });
    return 0;
}();

} // namespace

PYXLE_BENCHMARK_MAIN_WITH_RATIOS()
