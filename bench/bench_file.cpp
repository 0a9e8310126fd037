// Reading a 64 MiB file in place through the stream (Ensure and cur) against a loop of POSIX
// read calls into a buffer of the same 8 KiB. Both look at one word of every 64 bytes, as a
// parser of 64-byte records would.
#include "base/mFile.h"
#include "bench/PeerRatio.h"
#include "platform/testing.h"
#include "platform/word_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr size_t kFileSize = 64u << 20;
constexpr int32_t kRecord = 64;

// The test file, written once and removed at exit.
const std::string& TestFile() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/pyxle-bench-XXXXXX";
        int fd = mkstemp(p.data());
        if (fd < 0) std::abort();
        std::vector<uint8_t> chunk(1 << 20);
        for (size_t i = 0; i < chunk.size(); i++) chunk[i] = uint8_t(i * 7);
        for (size_t done = 0; done < kFileSize; done += chunk.size())
            if (::write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size())) std::abort();
        ::close(fd);
        std::atexit([] { ::unlink(TestFile().c_str()); });
        return p;
    }();
    return path;
}

using pyxle::platform::Load64;

void Ours(benchmark::State& state) {
    const std::string& path = TestFile();
    for (auto _ : state) {
        mFile f;
        if (!f.OpenFile(path.c_str(), 0)) std::abort();
        uint64_t sum = 0;
        for (size_t at = 0; at < kFileSize; at += kRecord) {
            f.Ensure(kRecord);
            sum += Load64(f.info->cur);
            f.info->cur += kRecord;
        }
        f.Close();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

void Peer(benchmark::State& state) {
    const std::string& path = TestFile();
    std::vector<uint8_t> buffer(8192);
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) std::abort();
        uint64_t sum = 0;
        ssize_t n;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
            for (ssize_t i = 0; i + kRecord <= n; i += kRecord) sum += Load64(&buffer[size_t(i)]);
        ::close(fd);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

int registered = [] {
    TestResetPlatform();
    benchmark::RegisterBenchmark("ours/Read64MiB", Ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read/Read64MiB", Peer)->Unit(benchmark::kMillisecond);
    return 0;
}();

} // namespace

PYXLE_BENCHMARK_MAIN_WITH_RATIOS()
