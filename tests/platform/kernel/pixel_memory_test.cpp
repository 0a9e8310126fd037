// Pixel buffers: zeroed and writable to their last byte at every size, the large ones starting
// on a 2 MiB boundary (so that they can lie in large pages), and given back when let go.
#include "platform/kernel/pixel_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

TEST(PixelMemoryTest, BuffersAreZeroedWritableAndLargeOnesStartOnALargePage) {
    constexpr size_t kLargePage = size_t(2) << 20;
    const size_t sizes[] = {0,
                            1,
                            4096,
                            (size_t(1) << 20) - 1,
                            size_t(1) << 20,
                            1920 * 1080,
                            3840 * 2160,
                            3 * kLargePage + 5};
    for (int round = 0; round < 2; round++) // the second round reuses what the first gave back
        for (size_t size : sizes) {
            SCOPED_TRACE(size);
            pyxle::platform::PixelMemory block = pyxle::platform::AllocatePixelMemory(size);
            ASSERT_NE(block, nullptr);
            const size_t n = std::max<size_t>(size, 1);
            EXPECT_TRUE(
                std::all_of(block.get(), block.get() + n, [](uint8_t b) { return b == 0; }));
            block[n - 1] = 0xA5;
            block[0] = 0x5A;
            if (size >= (size_t(1) << 20)) {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(block.get()) % kLargePage, 0u);
            }
        }
}

} // namespace
