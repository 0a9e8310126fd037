// Storage of mBitmap: creation in global memory or as a DIB section, release to the 1x1
// placeholder, the colour table, copy settings and the row order in memory.
#include "graphics/mBitmap.h"

#include "base/GlobalBlock.h"
#include "graphics/BitmapColors.h"
#include "platform/kernel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int64_t kHeaderBytes = 40;
constexpr int64_t kMaxBlockBytes = INT32_MAX; // offsets into a bitmap stay 32-bit

// The geometry a creation asks for, checked: rows of whole 32-bit units, a positive height,
// a supported bit count, and a block (header, colours, pixels) that fits 32-bit offsets.
struct Layout {
    int32_t width;
    int32_t height; // positive
    int32_t stride;
    int32_t bitCount;
    uint32_t colorCount;
    int64_t bytes; // header, colour table and pixels
};

bool Measure(int32_t width, int64_t height, int32_t bitCount, Layout* out) {
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }
    if (width <= 0 || height <= 0) return false;
    int64_t stride = (int64_t(width) * bitCount + 31) / 32 * 4;
    uint32_t n = ColorCountOf(bitCount);
    int64_t room = kMaxBlockBytes - kHeaderBytes - 4 * int64_t(n);
    if (stride > room || height > room / stride) return false;
    *out = Layout{width,
                  int32_t(height),
                  int32_t(stride),
                  bitCount,
                  n,
                  kHeaderBytes + 4 * int64_t(n) + height * stride};
    return true;
}

// The colours a new table of 256 entries starts with: `previous` (its first `count` entries)
// where it has them, the default palette for the rest.
void StartingColors(const RGBQUAD* previous, uint32_t count, RGBQUAD* out) {
    if (count < 256) mBitmap::LoadDefaultPalette(out);
    if (count) std::memcpy(out, previous, std::min<uint32_t>(count, 256) * sizeof(RGBQUAD));
}

} // namespace

mBitmap::mBitmap()
    : info(&bitmapInfo), bitmapInfo{}, pixelBlock(nullptr), dibSection(nullptr),
      previousBitmap(nullptr), drawInfo(nullptr), remapBlock(nullptr), placeholder{},
      remapVersion(0), remapTarget(nullptr) {
    Release();
}

mBitmap::mBitmap(int32_t width, int32_t height, int32_t bitCount) : mBitmap() {
    Create(width, height, bitCount);
}

mBitmap::~mBitmap() {
    if (useCount != 0) {
        ReportWarning(kClassBitmap, kErrStillInUse, nullptr);
        useCount = 0; // the base does not warn again
    }
    Release();
}

int32_t mBitmap::Release() {
    FreeLockedBlock(&pixelBlock);
    FreeLockedBlock(&remapBlock);
    if (info->memoryDC) {
        if (previousBitmap) SelectObject(info->memoryDC, previousBitmap);
        if (dibSection) DeleteObject(dibSection);
        DeleteDC(info->memoryDC);
    }
    BitmapInfo& b = *info;
    b.width = 1;
    b.height = 1;
    b.bitCount = 8;
    b.planes = 1;
    b.stride = 1;
    b.rowStep = 1;
    b.topDown = 1;
    std::memset(placeholder, 0, sizeof placeholder);
    b.bits = b.topRow = placeholder;
    b.colors = nullptr;
    b.paletteVersion = 0;
    b.remapTable = nullptr;
    b.memoryDC = nullptr;
    b.header = nullptr;
    drawInfo = nullptr;
    dibSection = nullptr;
    previousBitmap = nullptr;
    remapVersion = 0;
    remapTarget = nullptr;
    return 0;
}

int32_t mBitmap::Create(int32_t width, int32_t height, int32_t bitCount) {
    // The colours survive re-creation: the entries both depths share, the rest default.
    uint32_t n = ColorCountOf(bitCount);
    uint32_t kept = n ? TableSize(info) : 0;
    RGBQUAD previous[256];
    if (kept) std::memcpy(previous, info->colors, kept * sizeof(RGBQUAD));
    uint32_t version = info->paletteVersion;
    Release();

    // A negative height asks for top-down rows.
    bool topDown = height < 0;
    Layout l;
    HGLOBAL block = nullptr;
    uint8_t* memory = nullptr;
    if (Measure(width, topDown ? -int64_t(height) : int64_t(height), bitCount, &l)) {
        block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(l.bytes));
        memory = block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
    }
    if (!memory) {
        if (block) GlobalFree(block);
        ReportError(kClassBitmap, kErrOutOfMemory, nullptr);
        return 0;
    }

    pixelBlock = block;
    BitmapInfo& b = *info;
    b.width = l.width;
    b.height = l.height;
    b.bitCount = l.bitCount;
    b.planes = 1;
    b.stride = l.stride;
    b.topDown = topDown ? 1 : 0;
    b.rowStep = topDown ? l.stride : -l.stride;
    b.header = reinterpret_cast<BITMAPINFOHEADER*>(memory);
    drawInfo = reinterpret_cast<BITMAPINFO*>(memory);
    b.colors = n ? reinterpret_cast<RGBQUAD*>(memory + kHeaderBytes) : nullptr;
    b.bits = memory + kHeaderBytes + 4 * int64_t(n);
    b.topRow = topDown ? b.bits : b.bits + int64_t(l.height - 1) * l.stride;

    BITMAPINFOHEADER& h = *b.header;
    h.biSize = DWORD(kHeaderBytes);
    h.biWidth = l.width;
    h.biHeight = l.height; // the positive height, whatever the row order
    h.biPlanes = 1;
    h.biBitCount = WORD(l.bitCount);
    h.biCompression = BI_RGB;
    h.biClrUsed = n;

    if (n) {
        RGBQUAD start[256] = {};
        StartingColors(previous, kept, start);
        std::memcpy(b.colors, start, n * sizeof(RGBQUAD));
        // A fresh table: translations built towards the earlier one are stale.
        b.paletteVersion = version + 1;
    }
    return 1;
}

int32_t mBitmap::CreateSection(int32_t width, int32_t height, int32_t bitCount) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } prepared = {};
    int32_t bits = bitCount ? bitCount : 8;
    prepared.header.biSize = DWORD(kHeaderBytes);
    prepared.header.biPlanes = 1;
    prepared.header.biBitCount = WORD(bits);
    prepared.header.biCompression = BI_RGB;
    StartingColors(info->colors, TableSize(info), prepared.colors);
    uint32_t version = info->paletteVersion;
    Release();

    // A DIB section is always bottom-up, whatever the sign of the height.
    Layout l;
    if (!Measure(width, std::abs(int64_t(height)), bits, &l)) {
        ReportError(kClassBitmap, kErrOutOfMemory, nullptr);
        return 0;
    }
    if (l.colorCount) {
        pixelBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 256 * sizeof(RGBQUAD));
        info->colors = pixelBlock ? static_cast<RGBQUAD*>(GlobalLock(pixelBlock)) : nullptr;
        if (!info->colors) {
            Release();
            ReportError(kClassBitmap, kErrOutOfMemory, nullptr);
            return 0;
        }
    }
    prepared.header.biWidth = l.width;
    prepared.header.biHeight = l.height;

    HDC screen = GetDC(nullptr);
    info->memoryDC = screen ? CreateCompatibleDC(screen) : nullptr;
    if (screen) ReleaseDC(nullptr, screen);
    if (!info->memoryDC) {
        Release(); // the colour block goes too: the placeholder state exactly
        ReportError(kClassBitmap, kErrNoDC, nullptr);
        return 0;
    }
    void* pixels = nullptr;
    dibSection = CreateDIBSection(info->memoryDC, reinterpret_cast<const BITMAPINFO*>(&prepared),
                                  DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (dibSection) previousBitmap = SelectObject(info->memoryDC, dibSection);
    if (!dibSection || !pixels || !previousBitmap) {
        // No pixel store of the asked size: back to the placeholder rather than a geometry
        // over a one-pixel store.
        Release();
        ReportError(kClassBitmap, kErrOutOfMemory, nullptr);
        return 0;
    }

    BitmapInfo& b = *info;
    b.width = l.width;
    b.height = l.height;
    b.bitCount = l.bitCount;
    b.planes = 1;
    b.stride = l.stride;
    b.topDown = 0;
    b.rowStep = -l.stride;
    b.bits = static_cast<uint8_t*>(pixels);
    b.topRow = b.bits + int64_t(l.height - 1) * l.stride;
    if (b.colors) {
        std::memcpy(b.colors, prepared.colors, sizeof prepared.colors);
        b.paletteVersion = version + 1;
    }
    return 1;
}

void mBitmap::SetColors(const RGBQUAD* entries, int32_t first, int32_t count) {
    uint32_t n = TableSize(info);
    if (!entries || !n || first < 0 || uint32_t(first) >= n) return;
    int64_t last = std::min<int64_t>(int64_t(first) + count - 1, n - 1);
    if (last >= first) {
        std::memcpy(info->colors + first, entries, size_t(last - first + 1) * sizeof(RGBQUAD));
    }
    if (info->memoryDC) SetDIBColorTable(info->memoryDC, 0, n, info->colors);
    remapTarget = nullptr;
    info->paletteVersion++;
}

void mBitmap::SetTransparent(int32_t index) {
    info->transparentIndex = uint32_t(index);
    EnableTransparency(1);
}

void mBitmap::EnableTransparency(int32_t on) {
    if (on) {
        info->flags |= kFlagTransparent;
    } else {
        info->flags &= ~kFlagTransparent;
    }
}

void mBitmap::EnableRemap(int32_t on) {
    if (on) {
        info->flags |= kFlagRemap;
    } else {
        info->flags &= ~kFlagRemap;
    }
}

void mBitmap::SetTopDown(int32_t topDown) {
    uint32_t wanted = topDown ? 1 : 0;
    BitmapInfo& b = *info;
    if (b.topDown == wanted) return;
    for (int32_t i = 0; i < b.height / 2; i++) {
        uint8_t* upper = b.bits + int64_t(i) * b.stride;
        uint8_t* lower = b.bits + int64_t(b.height - 1 - i) * b.stride;
        std::swap_ranges(upper, upper + b.stride, lower);
    }
    b.topDown = wanted;
    b.rowStep = -b.rowStep;
    b.topRow = wanted ? b.bits : b.bits + int64_t(b.height - 1) * b.stride;
}
