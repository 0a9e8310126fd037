// DIB sections (8 bits per pixel, BI_RGB, in memory) and their colour tables.
#include "platform/gdi.h"
#include "platform/gdi/gdi_private.h"
#include "platform/kernel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace pyxle::platform;
using namespace pyxle::platform::gdi;

namespace {

// The largest pixel store a DIB section may have.
constexpr int64_t kMaxBytes = int64_t(1) << 30;
// The largest header we accept; the colour table follows the header.
constexpr DWORD kMaxHeaderSize = 1024;

HBITMAP Fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

} // namespace

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
    (void)offset;
    // Cleared before any check, so every failure leaves the caller a null pointer.
    if (bits) *bits = nullptr;
    Dc* dc = hdc ? FindDc(hdc) : nullptr;
    if (hdc && !dc) return Fail(ERROR_INVALID_HANDLE);
    // Palette indexes mean something only against a DC's logical palette, so DIB_PAL_COLORS needs
    // a DC.
    if (!info || section || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) ||
        (usage == DIB_PAL_COLORS && !dc)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The header size is bounded here because it later serves as the offset of the colour table.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > kMaxHeaderSize || h.biPlanes != 1 ||
        h.biBitCount != 8 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 8.
    int64_t stride = (int64_t(h.biWidth) + 3) / 4 * 4;
    int64_t rows = std::abs(int64_t(h.biHeight));
    // Dividing avoids an overflowing product. It also keeps stride and rows within the 32-bit
    // fields below: a stride of 1024 allows at most 1048576 rows.
    if (rows > kMaxBytes / stride) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    auto b = std::make_unique<Bitmap>();
    b->bits = AllocatePixelMemory(size_t(stride * rows));
    if (!b->bits) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    b->width = h.biWidth;
    b->height = int32_t(rows);
    b->topDown = h.biHeight < 0;
    b->stride = int32_t(stride);
    b->header = h;
    // Only the basic header was copied, so a larger size from the caller would no longer be true.
    b->header.biSize = sizeof(BITMAPINFOHEADER);
    b->colorCount = h.biClrUsed == 0 ? 256 : std::min<DWORD>(h.biClrUsed, 256);
    const uint8_t* table = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    if (usage == DIB_RGB_COLORS) {
        std::memcpy(b->colors, table, b->colorCount * sizeof(RGBQUAD));
    } else {
        // The table holds 16-bit palette indexes here. They are turned into colours now, so later
        // changes to the DC's palette do not reach this bitmap.
        WORD indexes[256];
        std::memcpy(indexes, table, b->colorCount * sizeof(WORD));
        PaletteColors(dc, indexes, b->colorCount, b->colors);
    }
    b->colorVersion = NewVersion();
    // Taken before b is moved away. The bitmap owns this memory, so the caller's pointer lasts
    // until the object is deleted.
    uint8_t* pixels = b->bits.get();
    Object o;
    o.type = OBJ_BITMAP;
    o.bitmap = std::move(b);
    HGDIOBJ handle = NewObject(std::move(o));
    if (bits) *bits = pixels;
    return HBITMAP(handle);
}

UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors) {
    Bitmap* b = DcBitmap(FindDc(hdc));
    if (!b || !colors || start >= b->colorCount) return 0;
    // Start is below colorCount here, so the subtraction cannot wrap. With 16 colours, start 10
    // and count 20, n is 6.
    UINT n = std::min(count, b->colorCount - start);
    if (n == 0) return 0;
    std::memcpy(b->colors + start, colors, n * sizeof(RGBQUAD));
    // The new version makes the cached blit translations stale, so the next blit rebuilds them.
    b->colorVersion = NewVersion();
    return n;
}

UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors) {
    Bitmap* b = DcBitmap(FindDc(hdc));
    if (!b || !colors || start >= b->colorCount) return 0;
    UINT n = std::min(count, b->colorCount - start);
    std::memcpy(colors, b->colors + start, n * sizeof(RGBQUAD));
    return n;
}
