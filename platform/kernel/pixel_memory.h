// Zeroed memory for large pixel buffers (DIB sections, window pixels). A frame touches a few
// hundred bytes in each of many rows, and every row of a large buffer lies in a page of its
// own: in pages of 2 MiB, where the system offers them, a frame costs far fewer address
// translations, which a sleeping processor has long forgotten when the next frame comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pyxle::platform {

struct PixelMemoryFree {
    size_t mapped = 0; // bytes mapped at the block for large buffers; 0: from new[]
    void operator()(uint8_t* block) const;
};
using PixelMemory = std::unique_ptr<uint8_t[], PixelMemoryFree>;

// `bytes` zeroed bytes (at least one); null when there is no memory for them.
PixelMemory AllocatePixelMemory(size_t bytes);

} // namespace pyxle::platform
