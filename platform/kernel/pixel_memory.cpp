#include "platform/kernel/pixel_memory.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pyxle::platform {
namespace {

constexpr size_t kLargePage = size_t(2) << 20;
// From this size on a buffer is given whole large pages (a full-HD screen's 8-bit pixels are
// just under one).
constexpr size_t kLargeBuffer = kLargePage / 2;

} // namespace

void PixelMemoryFree::operator()(uint8_t* block) const {
#if defined(__linux__)
    if (mapped != 0) {
        munmap(block, mapped);
        return;
    }
#endif
    delete[] block;
}

PixelMemory AllocatePixelMemory(size_t bytes) {
    if (bytes == 0) bytes = 1;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= kLargeBuffer && bytes <= SIZE_MAX - 2 * kLargePage) {
        // Mapped a large page more than asked, then trimmed to start on a large page;
        // anonymous mappings come zeroed.
        size_t length = (bytes + kLargePage - 1) / kLargePage * kLargePage;
        void* raw = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) return PixelMemory(nullptr, PixelMemoryFree{});
        auto* start = static_cast<uint8_t*>(raw);
        size_t head = (kLargePage - reinterpret_cast<uintptr_t>(start) % kLargePage) % kLargePage;
        if (head != 0) munmap(start, head);
        munmap(start + head + length, kLargePage - head);
        uint8_t* block = start + head;
        madvise(block, length, MADV_HUGEPAGE); // a hint: without it the buffer still works
        return PixelMemory(block, PixelMemoryFree{length});
    }
#endif
    return PixelMemory(new (std::nothrow) uint8_t[bytes](), PixelMemoryFree{});
}

} // namespace pyxle::platform
