// The "PALETTE" resource reader: any bytes as the resource "default" fill at most the 256
// entries given, and the stream over them is gone afterwards.
#include "graphics/mBitmap.h"
#include "platform/kernel.h"
#include "platform/testing.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TestResetPlatform();
    gResourceInstance = GetModuleHandleA(nullptr);
    TestAddResource(gResourceInstance, "PALETTE", "default", data, uint32_t(size));

    constexpr int kGuard = 8;
    RGBQUAD out[kGuard + 256 + kGuard];
    std::memset(out, 0xA5, sizeof out);
    mBitmap::LoadDefaultPalette(out + kGuard);
    for (int i = 0; i < kGuard; i++) {
        const uint8_t* before = reinterpret_cast<const uint8_t*>(out + i);
        const uint8_t* after = reinterpret_cast<const uint8_t*>(out + kGuard + 256 + i);
        for (int k = 0; k < 4; k++) {
            if (before[k] != 0xA5 || after[k] != 0xA5) std::abort();
        }
    }
    for (int i = kGuard; i < kGuard + 256; i++) {
        if (out[i].rgbReserved != 0 && out[i].rgbReserved != 0xA5) std::abort();
    }
    if (TestLiveGlobalBlocks() != 0) std::abort(); // the stream's copy is freed

    gResourceInstance = nullptr;
    TestResetPlatform();
    return 0;
}
