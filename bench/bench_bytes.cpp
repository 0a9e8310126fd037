// The decoders' byte helpers against the C library's memcpy and memset.
#include "base/mFile.h"
#include "bench/PeerRatio.h"

#include <cstring>
#include <vector>

namespace {

// Both vectors are written in full on construction, so their memory has been touched before the
// timing starts.
struct Buffers {
    explicit Buffers(size_t n) : source(n, 0x5A), destination(n) {}
    std::vector<uint8_t> source, destination;
};

// The operation is a template parameter, so each lambda can be inlined and no call through a
// pointer is timed.
template <typename Copy> void Run(benchmark::State& state, Copy copy) {
    size_t n = size_t(state.range(0));
    Buffers b(n);
    for (auto _ : state) {
        copy(b.destination.data(), b.source.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

void Register(const char* name, void (*fn)(benchmark::State&)) {
    // Each size is appended to the name, as in "ours/CopyBytes/1024", which keeps the pairs
    // matched size by size.
    benchmark::RegisterBenchmark(name, fn)->Arg(64)->Arg(1024)->Arg(64 * 1024);
}

int registered = [] {
    Register("ours/CopyBytes", [](benchmark::State& s) {
        // The largest size is 65536, well within int32_t.
        Run(s, [](uint8_t* d, const uint8_t* src, size_t n) { CopyBytes(d, src, int32_t(n)); });
    });
    Register("memcpy/CopyBytes", [](benchmark::State& s) {
        Run(s, [](uint8_t* d, const uint8_t* src, size_t n) { std::memcpy(d, src, n); });
    });
    Register("ours/FillBytes", [](benchmark::State& s) {
        Run(s, [](uint8_t* d, const uint8_t*, size_t n) { FillBytes(d, 0x33, int32_t(n)); });
    });
    Register("memset/FillBytes", [](benchmark::State& s) {
        Run(s, [](uint8_t* d, const uint8_t*, size_t n) { std::memset(d, 0x33, n); });
    });
    // A two-colour pattern against memset of the same number of bytes.
    Register("ours/FillWords", [](benchmark::State& s) {
        // The count is in 16-bit words: 1024 bytes are 512 words. All the registered sizes are
        // even, so no byte is left over.
        Run(s, [](uint8_t* d, const uint8_t*, size_t n) { FillWords(d, 0x1234, int32_t(n / 2)); });
    });
    Register("memset/FillWords", [](benchmark::State& s) {
        // Writes one repeated byte, not the pattern; only the amount written matches.
        Run(s, [](uint8_t* d, const uint8_t*, size_t n) { std::memset(d, 0x34, n); });
    });
    return 0;
}();

} // namespace

PYXLE_BENCHMARK_MAIN_WITH_RATIOS()
