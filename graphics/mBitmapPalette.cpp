// Colour logic of mBitmap: the identity palette for the screen, nearest-colour search, the
// cached translation towards a target, palette changes that keep the picture, and the
// default palette.
#include "graphics/mBitmap.h"

#include "base/CheckedReader.h"
#include "base/GlobalBlock.h"
#include "base/mFile.h"
#include "graphics/BitmapColors.h"
#include "graphics/DefaultPalette.h"
#include "platform/color_cells.h"
#include "platform/kernel.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr size_t kLogPaletteBytes = offsetof(LOGPALETTE, palPalEntry) + 256 * sizeof(PALETTEENTRY);

PALETTEENTRY* Entries(LOGPALETTE* palette) {
    return reinterpret_cast<PALETTEENTRY*>(reinterpret_cast<uint8_t*>(palette) +
                                           offsetof(LOGPALETTE, palPalEntry));
}

PALETTEENTRY ToEntry(const RGBQUAD& c, BYTE flags) {
    return PALETTEENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, flags};
}

// The palette entries of a screen palette over `colors` (n entries), starting from the system
// colours in `e`: the static colours keep their places, everything else is reserved.
void LayOut(HDC screen, const RGBQUAD* colors, uint32_t n, PALETTEENTRY* e) {
    bool statics = GetSystemPaletteUse(screen) != SYSPAL_NOSTATIC &&
                   (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
    if (statics) {
        uint32_t s = uint32_t(std::clamp(GetDeviceCaps(screen, NUMCOLORS), 0, 256)) / 2;
        for (uint32_t i = 0; i < 256; i++) {
            if (i < s || i >= 256 - s) {
                e[i].peFlags = 0;
            } else if (i + s < n) {
                e[i] = ToEntry(colors[i], PC_RESERVED);
            } else {
                e[i].peFlags = PC_RESERVED;
            }
        }
        return;
    }
    for (uint32_t i = 0; i < 256; i++) {
        e[i] = i < n ? ToEntry(colors[i], PC_RESERVED)
                     : PALETTEENTRY{e[i].peRed, e[i].peGreen, e[i].peBlue, PC_RESERVED};
    }
    e[0] = PALETTEENTRY{0, 0, 0, 0};
    e[255] = PALETTEENTRY{255, 255, 255, 0};
}

// Frees whatever the screen's earlier palettes hold: the system colours as a palette of their
// own, realized and deleted. `e` keeps the colours read.
void ResetSystemPalette(HDC screen, LOGPALETTE* palette) {
    PALETTEENTRY* e = Entries(palette);
    GetSystemPaletteEntries(screen, 0, 256, e);
    for (int i = 0; i < 256; i++) e[i].peFlags = PC_NOCOLLAPSE;
    HPALETTE reset = CreatePalette(palette);
    if (!reset) return;
    HPALETTE previous = SelectPalette(screen, reset, FALSE);
    RealizePalette(screen);
    if (previous) SelectPalette(screen, previous, FALSE);
    DeleteObject(reset);
}

// For every byte value of pixel memory at `bitCount` bits per pixel, the byte with each index
// in it translated through `map`.
void ByteMap(const uint8_t* map, int32_t bitCount, uint8_t* out) {
    if (bitCount == 8) {
        std::memcpy(out, map, 256);
        return;
    }
    uint32_t mask = (1u << bitCount) - 1;
    for (uint32_t v = 0; v < 256; v++) {
        uint32_t r = 0;
        for (int32_t shift = 0; shift < 8; shift += bitCount)
            r |= map[(v >> shift) & mask] << shift;
        out[v] = uint8_t(r);
    }
}

// The RIFF "PAL " form of `stream` into `out`: true when it has a "data" chunk with a
// LOGPALETTE header. At most 256 entries, and only those whose four bytes lie within both the
// chunk and the data; entries past them keep what `out` held.
bool ReadRiffPalette(mFile& stream, RGBQUAD* out) {
    if (!stream.OpenRiff(FourCC("PAL ")) || !stream.FindChunk(FourCC("data"))) return false;
    StreamReader in(&stream, stream.Offset() + stream.chunkSize);
    if (!in.Take(4)) return false;
    in.Word(); // the version
    uint32_t count = std::min<uint32_t>(in.Word(), 256);
    for (uint32_t i = 0; i < count && in.Take(4); i++) {
        const uint8_t* p = in.Bytes(4);
        out[i] = RGBQUAD{p[2], p[1], p[0], 0};
    }
    return true;
}

bool LoadPaletteResource(RGBQUAD* out) {
    if (!gResourceInstance) return false;
    HRSRC resource = FindResourceA(gResourceInstance, "default", "PALETTE");
    if (!resource) return false;
    HGLOBAL loaded = LoadResource(gResourceInstance, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    DWORD size = SizeofResource(gResourceInstance, resource);
    if (!data && size) return false;
    mFile stream;
    stream.OpenMemory(data, int32_t(std::min<DWORD>(size, INT32_MAX)));
    bool read = ReadRiffPalette(stream, out);
    stream.Close();
    return read;
}

} // namespace

HPALETTE mBitmap::MakeIdentityPalette(int32_t remapPixels) {
    uint32_t n = TableSize(info);
    if (!n) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kLogPaletteBytes);
    auto* palette = block ? static_cast<LOGPALETTE*>(GlobalLock(block)) : nullptr;
    HDC screen = palette ? GetDC(nullptr) : nullptr;
    if (!screen) {
        if (block) GlobalFree(block);
        return nullptr;
    }
    palette->palVersion = 0x300;
    palette->palNumEntries = 256;
    PALETTEENTRY* e = Entries(palette);
    ResetSystemPalette(screen, palette);
    LayOut(screen, info->colors, n, e);
    ReleaseDC(nullptr, screen);

    // The table takes the static colours at their places.
    RGBQUAD colors[256];
    for (uint32_t i = 0; i < n; i++) colors[i] = RGBQUAD{e[i].peBlue, e[i].peGreen, e[i].peRed, 0};
    if (remapPixels) {
        SetColorsRemapped(colors, 0, 256);
    } else {
        SetColors(colors, 0, 256);
    }

    HPALETTE result = CreatePalette(palette);
    FreeLockedBlock(&block);
    return result;
}

int32_t mBitmap::NearestColor(const RGBQUAD* color) {
    if (!color) return -1;
    return pyxle::platform::NearestColorIndex(reinterpret_cast<const uint8_t*>(info->colors),
                                              TableSize(info), color->rgbRed, color->rgbGreen,
                                              color->rgbBlue);
}

int32_t mBitmap::BuildRemap(mBitmap* target) {
    if (!target) {
        FreeLockedBlock(&remapBlock);
        info->remapTable = nullptr;
        remapTarget = nullptr;
        return 0;
    }
    uint32_t n = TableSize(info), targetCount = TableSize(target->info);
    if (!n || !targetCount) return 0;
    if (!remapBlock) {
        // 256 entries whatever the depth, so that any pixel byte can be looked up.
        remapBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 256);
        info->remapTable = remapBlock ? static_cast<uint8_t*>(GlobalLock(remapBlock)) : nullptr;
        if (!info->remapTable) {
            if (remapBlock) GlobalFree(remapBlock);
            remapBlock = nullptr;
            ReportError(kClassBitmap, kErrOutOfMemory, nullptr);
            return 0;
        }
    }
    uint8_t* map = info->remapTable;
    const RGBQUAD* source = info->colors;
    const RGBQUAD* other = target->info->colors;
    uint32_t active = 0;
    for (uint32_t i = 0; i < 256; i++) {
        if (i >= n) {
            map[i] = uint8_t(i);
        } else if (i < targetCount && SameRgb(source[i], other[i])) {
            map[i] = uint8_t(i);
        } else {
            map[i] = uint8_t(target->NearestColor(&source[i]));
            active |= map[i] != i;
        }
    }
    info->remapActive = active;
    remapTarget = target;
    remapVersion = target->info->paletteVersion;
    return int32_t(active);
}

void mBitmap::SetColorsRemapped(const RGBQUAD* entries, int32_t first, int32_t count) {
    uint32_t n = TableSize(info);
    if (!n) return;
    RGBQUAD old[256]; // on the stack: the operation cannot fail for want of memory
    std::memcpy(old, info->colors, n * sizeof(RGBQUAD));
    SetColors(entries, first, count);

    uint8_t map[256];
    bool identity = true;
    for (uint32_t i = 0; i < n; i++) {
        map[i] = SameRgb(info->colors[i], old[i]) ? uint8_t(i) : uint8_t(NearestColor(&old[i]));
        identity = identity && map[i] == i;
    }
    if (identity) return;

    uint8_t bytes[256];
    ByteMap(map, info->bitCount, bytes);
    uint8_t* p = info->bits;
    uint8_t* end = p + int64_t(info->stride) * info->height;
    for (; p < end; p++) *p = bytes[*p];
    uint32_t key = info->transparentIndex & 0xFF;
    if (key < n) info->transparentIndex = map[key];
}

int32_t mBitmap::LoadDefaultPalette(RGBQUAD* out) {
    if (!out || LoadPaletteResource(out)) return 0;
    for (int i = 0; i < 256; i++) {
        out[i] = RGBQUAD{kDefaultPalette[i][2], kDefaultPalette[i][1], kDefaultPalette[i][0], 0};
    }
    return 0;
}
