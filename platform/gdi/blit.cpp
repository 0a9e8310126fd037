// Transfers of 8-bit pixels (BitBlt, StretchDIBits), GetPixel, and the colour translations
// that carry a source's colours to the destination's table.
#include "platform/gdi.h"
#include "platform/gdi/gdi_private.h"
#include "platform/user/draw_target.h"
#include "platform/word_bytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pyxle::platform::gdi {

void BuildTranslation(const RGBQUAD* from, uint32_t count, const RGBQUAD* to, uint32_t toCount,
                      Translation* out) {
    out->identity = true;
    for (uint32_t i = 0; i < 256; i++) {
        uint8_t m = uint8_t(i);
        if (i < count) {
            const RGBQUAD& c = from[i];
            bool same = i < toCount && to[i].rgbRed == c.rgbRed && to[i].rgbGreen == c.rgbGreen &&
                        to[i].rgbBlue == c.rgbBlue;
            if (!same) m = NearestIndex(to, toCount, c.rgbRed, c.rgbGreen, c.rgbBlue);
        }
        out->map[i] = m;
        out->identity = out->identity && m == i;
    }
}

} // namespace pyxle::platform::gdi

using namespace pyxle::platform;
using namespace pyxle::platform::gdi;

namespace {

constexpr int64_t kMaxBytes = int64_t(1) << 30;
constexpr DWORD kMaxHeaderSize = 1024;

// 8-bit pixels by picture coordinates: (x, y) is at base + offset + y * step + x. Addresses are
// formed only for pixels inside `bounds`.
struct Plane {
    uint8_t* base;
    int64_t offset;
    int64_t step;
    int64_t left, top, right, bottom;

    uint8_t* At(int64_t x, int64_t y) const { return base + (offset + y * step + x); }
    bool Inside(int64_t x, int64_t y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
};

Plane RowsPlane(uint8_t* bits, int64_t width, int64_t height, int64_t stride, bool topDown) {
    Plane p{bits, 0, stride, 0, 0, width, height};
    if (!topDown) {
        p.offset = (height - 1) * stride;
        p.step = -stride;
    }
    return p;
}

Plane BitmapPlane(const Bitmap& b) {
    return RowsPlane(b.bits.get(), b.width, b.height, b.stride, b.topDown);
}

// A window's client coordinates, bounded by its visible part of the surface.
Plane WindowPlane(const DrawTarget& t) {
    int64_t left = std::max<int64_t>(t.clip.left, 0);
    int64_t top = std::max<int64_t>(t.clip.top, 0);
    int64_t right = std::min<int64_t>(t.clip.right, t.surfaceWidth);
    int64_t bottom = std::min<int64_t>(t.clip.bottom, t.surfaceHeight);
    return Plane{t.pixels,          int64_t(t.originY) * t.pitch + t.originX,
                 t.pitch,           left - t.originX,
                 top - t.originY,   right - t.originX,
                 bottom - t.originY};
}

struct Transfer {
    int64_t dx, dy, sx, sy, w, h;
};

bool ClipAxis(int64_t& d, int64_t& s, int64_t& length, int64_t sLo, int64_t sHi, int64_t dLo,
              int64_t dHi) {
    int64_t shift = std::max({int64_t(0), sLo - s, dLo - d});
    d += shift;
    s += shift;
    length = std::min({length - shift, sHi - s, dHi - d});
    return length > 0;
}

bool Clip(Transfer& t, const Plane& src, const Plane& dst) {
    return ClipAxis(t.dx, t.sx, t.w, src.left, src.right, dst.left, dst.right) &&
           ClipAxis(t.dy, t.sy, t.h, src.top, src.bottom, dst.top, dst.bottom);
}

// Rows by memmove when the translation is the identity; within one buffer rows go in the
// order that reads each source row before it is overwritten.
void Copy(const Plane& src, const Plane& dst, const Transfer& t, const Translation& map) {
    bool upwards = src.base == dst.base && t.dy > t.sy;
    if (map.identity) {
        // Addresses and steps in locals: the row copies cannot change them.
        int64_t first = upwards ? t.h - 1 : 0;
        const uint8_t* from = src.At(t.sx, t.sy + first);
        uint8_t* to = dst.At(t.dx, t.dy + first);
        const int64_t fromStep = upwards ? -src.step : src.step;
        const int64_t toStep = upwards ? -dst.step : dst.step;
        const size_t width = size_t(t.w);
        for (int64_t k = 0; k < t.h; k++) std::memmove(to + k * toStep, from + k * fromStep, width);
        return;
    }
    // Locals only: the compiler then knows that the pixel writes leave the table and the
    // width alone.
    uint8_t table[256];
    std::memcpy(table, map.map, sizeof table);
    const int64_t width = t.w;
    for (int64_t k = 0; k < t.h; k++) {
        int64_t r = upwards ? t.h - 1 - k : k;
        const uint8_t* s = src.At(t.sx, t.sy + r);
        uint8_t* d = dst.At(t.dx, t.dy + r);
        int64_t x = 0;
        for (; x + 4 <= width; x += 4) { // four pixels read, then four written
            uint32_t in;
            std::memcpy(&in, s + x, 4);
            uint32_t out = uint32_t(table[in & 0xFF]) | uint32_t(table[(in >> 8) & 0xFF]) << 8 |
                           uint32_t(table[(in >> 16) & 0xFF]) << 16 |
                           uint32_t(table[in >> 24]) << 24;
            std::memcpy(d + x, &out, 4);
        }
        for (; x < width; x++) d[x] = table[s[x]];
    }
}

const Translation& ToScreen(Bitmap& b) {
    const RGBQUAD* system = SystemColors();
    uint64_t version = S().systemVersion;
    if (b.toScreenKey[0] != b.colorVersion || b.toScreenKey[1] != version) {
        BuildTranslation(b.colors, b.colorCount, system, 256, &b.toScreen);
        b.toScreenKey[0] = b.colorVersion;
        b.toScreenKey[1] = version;
    }
    return b.toScreen;
}

const Translation& ToBitmap(Bitmap& b, const Bitmap& target) {
    if (b.toBitmapKey[0] != b.colorVersion || b.toBitmapKey[1] != target.colorVersion) {
        BuildTranslation(b.colors, b.colorCount, target.colors, target.colorCount, &b.toBitmap);
        b.toBitmapKey[0] = b.colorVersion;
        b.toBitmapKey[1] = target.colorVersion;
    }
    return b.toBitmap;
}

// Where a transfer lands: a DIB section's pixels and colours, or a window's.
struct Destination {
    Plane plane;
    const RGBQUAD* colors;
    uint32_t colorCount;
    uint64_t colorsKey;
    Bitmap* bitmap; // memory DCs
    DrawTarget target;
};

// False when the DC cannot be drawn on (no DIB section, window gone).
bool DestinationOf(Dc* dc, Destination* out) {
    if (dc->kind == DcKind::Memory) {
        Bitmap* b = DcBitmap(dc);
        if (!b) return false;
        *out = Destination{BitmapPlane(*b), b->colors, b->colorCount, b->colorVersion, b, {}};
        return true;
    }
    DrawTarget t{};
    if (!GetWindowDrawTarget(dc->hwnd, &t)) return false;
    *out = Destination{WindowPlane(t), SystemColors(), 256, S().systemVersion, nullptr, t};
    return true;
}

// Of the destination's pixels (x, y) to (x + w, y + h), in its plane's coordinates, shown.
void Changed(const Destination& d, int64_t x, int64_t y, int64_t w, int64_t h) {
    RECT r{LONG(x + d.target.originX), LONG(y + d.target.originY), LONG(x + d.target.originX + w),
           LONG(y + d.target.originY + h)};
    SurfacePixelsChanged(d.target.topLevel, r);
}

// Where two runs of n bytes differ: from the first byte that differs to past the last; first
// == end when they are the same. Most rows of a frame are the same, so 32 bytes are compared a
// round, and the ends of a difference found a word at a time.
struct Difference {
    int64_t first, end;
};
Difference FindDifference(const uint8_t* a, const uint8_t* b, int64_t n) {
    int64_t first = 0;
    for (; first + 32 <= n; first += 32)
        if ((Load64(a + first) ^ Load64(b + first)) |
            (Load64(a + first + 8) ^ Load64(b + first + 8)) |
            (Load64(a + first + 16) ^ Load64(b + first + 16)) |
            (Load64(a + first + 24) ^ Load64(b + first + 24)))
            break;
    for (; first + 8 <= n; first += 8)
        if (uint64_t diff = Load64(a + first) ^ Load64(b + first)) {
            first += FirstDifferingByte(diff);
            break;
        }
    while (first < n && a[first] == b[first]) first++;
    if (first == n) return Difference{n, n};
    int64_t end = n;
    for (; end - 8 >= first; end -= 8)
        if (uint64_t diff = Load64(a + end - 8) ^ Load64(b + end - 8)) {
            end -= 7 - LastDifferingByte(diff);
            break;
        }
    while (a[end - 1] == b[end - 1]) end--;
    return Difference{first, end};
}

// A row that changed joins the rectangle of those above it when the rectangle then holds at
// most this many pixels that did not change (rows between that did not change included): each
// rectangle costs a request to the display and a round of conversion, each pixel in it the
// conversion of a pixel.
constexpr int64_t kMostUnchanged = 2048;

// The window's pixels were last touched a frame ago and are mostly out of the caches: each row
// is asked for a few rows before it is compared, so that the comparisons do not wait for them.
constexpr int64_t kRowsAhead = 4;
void PrefetchRow(const uint8_t* row, int64_t n) {
    for (int64_t x = 0; x < n; x += 64) __builtin_prefetch(row + x);
    __builtin_prefetch(row + n - 1);
}

// Copies pixels unchanged to a window and shows only those that differ from what it showed
// before: the parts of a frame that stayed the same cost the display nothing. A row's changed
// bytes are found from both ends, and rows near each other that changed are shown together.
void CopyToWindowShowingChanges(const Plane& src, const Destination& d, const Transfer& t) {
    const Plane& dst = d.plane;
    // The rows changed and not yet shown, and how many of their pixels changed.
    int64_t top = 0, bottom = 0, left = 0, right = 0, changed = 0;
    auto show = [&] {
        if (bottom > top) Changed(d, t.dx + left, t.dy + top, right - left, bottom - top);
        top = bottom = 0;
    };
    for (int64_t k = 0; k < t.h; k++) {
        const uint8_t* from = src.At(t.sx, t.sy + k);
        uint8_t* to = dst.At(t.dx, t.dy + k);
        if (k + kRowsAhead < t.h) PrefetchRow(dst.At(t.dx, t.dy + k + kRowsAhead), t.w);
        Difference diff = FindDifference(from, to, t.w);
        if (diff.first == diff.end) continue;
        std::memcpy(to + diff.first, from + diff.first, size_t(diff.end - diff.first));
        int64_t l = std::min(left, diff.first), r = std::max(right, diff.end);
        if (bottom > top &&
            (r - l) * (k + 1 - top) - changed - (diff.end - diff.first) > kMostUnchanged)
            show();
        if (bottom == top) {
            top = k;
            left = l = diff.first;
            right = r = diff.end;
            changed = 0;
        }
        bottom = k + 1;
        left = l;
        right = r;
        changed += diff.end - diff.first;
    }
    show();
}

// Copies the transfer and shows what changed of a window.
void CopyTo(const Plane& src, const Destination& d, const Transfer& t, const Translation& map) {
    if (!d.bitmap && map.identity && src.base != d.plane.base) {
        CopyToWindowShowingChanges(src, d, t);
        return;
    }
    Copy(src, d.plane, t, map);
    if (!d.bitmap) Changed(d, t.dx, t.dy, t.w, t.h);
}

// The translation of a BITMAPINFO's colour table towards the destination.
const Translation& DibTranslation(Dc* dc, const Destination& d, const uint8_t* table,
                                  uint32_t count, UINT usage, Translation* scratch) {
    RGBQUAD from[256]{};
    if (usage == DIB_PAL_COLORS) {
        WORD indexes[256];
        std::memcpy(indexes, table, count * sizeof(WORD));
        if (d.bitmap) {
            PaletteColors(dc, indexes, count, from);
            BuildTranslation(from, count, d.colors, d.colorCount, scratch);
            return *scratch;
        }
        PaletteSystemIndexes(dc, indexes, count, scratch->map);
        scratch->identity = true;
        for (uint32_t i = 0; i < 256; i++) {
            if (i >= count) scratch->map[i] = uint8_t(i);
            scratch->identity = scratch->identity && scratch->map[i] == i;
        }
        return *scratch;
    }
    std::memcpy(from, table, count * sizeof(RGBQUAD));
    State& s = S();
    if (s.dibKey != d.colorsKey || s.dibCount != count ||
        std::memcmp(s.dibFrom, from, sizeof from) != 0) {
        BuildTranslation(from, count, d.colors, d.colorCount, &s.dibTranslation);
        std::memcpy(s.dibFrom, from, sizeof from);
        s.dibCount = count;
        s.dibKey = d.colorsKey;
    }
    return s.dibTranslation;
}

} // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop) {
    Dc* d = FindDc(dest);
    Bitmap* sb = DcBitmap(FindDc(source));
    if (!d || !sb || rop != SRCCOPY) return FALSE;
    if (d->kind == DcKind::Screen) return TRUE; // the screen itself shows nothing drawn on it
    Destination to;
    if (!DestinationOf(d, &to)) return FALSE;
    Transfer t{x, y, sourceX, sourceY, width, height};
    if (width <= 0 || height <= 0 || !Clip(t, BitmapPlane(*sb), to.plane)) return TRUE;
    CopyTo(BitmapPlane(*sb), to, t, to.bitmap ? ToBitmap(*sb, *to.bitmap) : ToScreen(*sb));
    return TRUE;
}

int StretchDIBits(HDC hdc, int destX, int destY, int destWidth, int destHeight, int sourceX,
                  int sourceY, int sourceWidth, int sourceHeight, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
    Dc* dc = FindDc(hdc);
    if (!dc || !bits || !info || rop != SRCCOPY) return 0;
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > kMaxHeaderSize || h.biBitCount != 8 ||
        h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0) {
        return 0;
    }
    // Unstretched and not mirrored.
    if (destWidth != sourceWidth || destHeight != sourceHeight || destWidth <= 0 ||
        destHeight <= 0) {
        return 0;
    }
    int64_t stride = (int64_t(h.biWidth) + 3) / 4 * 4;
    int64_t rows = std::abs(int64_t(h.biHeight));
    if (rows > kMaxBytes / stride) return 0;
    if (h.biSizeImage != 0 && int64_t(h.biSizeImage) < stride * rows) return 0;
    if (dc->kind == DcKind::Screen) return destHeight;
    Destination to;
    if (!DestinationOf(dc, &to)) return 0;

    bool topDown = h.biHeight < 0;
    Plane src =
        RowsPlane(static_cast<uint8_t*>(const_cast<void*>(bits)), h.biWidth, rows, stride, topDown);
    // A bottom-up DIB counts source rows from its lower edge.
    int64_t top = topDown ? int64_t(sourceY) : rows - int64_t(sourceY) - destHeight;
    Transfer t{destX, destY, sourceX, top, destWidth, destHeight};
    if (!Clip(t, src, to.plane)) return destHeight;
    uint32_t count = h.biClrUsed == 0 ? 256 : std::min<DWORD>(h.biClrUsed, 256);
    const uint8_t* table = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    Translation scratch;
    CopyTo(src, to, t, DibTranslation(dc, to, table, count, usage, &scratch));
    return destHeight;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    Dc* dc = FindDc(hdc);
    if (!dc || dc->kind == DcKind::Screen) return CLR_INVALID;
    Destination d;
    if (!DestinationOf(dc, &d) || !d.plane.Inside(x, y)) return CLR_INVALID;
    const RGBQUAD& c = d.colors[*d.plane.At(x, y)];
    return RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
}
