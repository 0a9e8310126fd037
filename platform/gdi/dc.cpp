// GDI objects and device contexts: the handle tables, stock objects, DCs of windows, of the
// screen and in memory, selection and deletion, and the device's capabilities.
#include "platform/backend/backend.h"
#include "platform/gdi.h"
#include "platform/gdi/gdi_private.h"
#include "platform/user/draw_target.h"

#include <cstring>

namespace pyxle::platform {
namespace gdi {

// Keeps brushes, palettes, bitmaps and device contexts as records in the two maps of a single
// State and hands callers numeric handles to them. The first call of S() sets up the display and
// the stock objects, so every entry point can rely on them. Entry points look their handles up
// through FindDc and FindObject and answer null, zero or FALSE for an unknown one. Selecting
// stores a handle in the DC and, for a bitmap, marks which DC holds it; DropDc and DeleteObject
// depend on that bookkeeping to release or refuse.
void CreateStockObjects();

State& S() {
    static State state;
    if (!state.started) {
        // Set before the two calls below because both call S() themselves; with the flag still
        // false they would recurse without end. Assigning a fresh State clears it, so the next
        // call sets everything up again.
        state.started = true;
        ResetDisplay();
        CreateStockObjects();
    }
    return state;
}

uint64_t NewVersion() {
    // Lives outside State, so a reset of State does not restart the count. The first value handed
    // out is 1, which leaves the zero that version fields start with matching no real version.
    static uint64_t last = 0;
    return ++last;
}

namespace {

// Objects and DCs draw from the same counter, so a number is never in both tables at once. The
// first handle after a reset is 0x1004.
uintptr_t NextHandle() {
    State& s = S();
    s.nextHandle += 4;
    return s.nextHandle;
}

HDC NewDc(const Dc& dc) {
    uintptr_t handle = NextHandle();
    S().dcs.emplace(handle, dc);
    return HDC(handle);
}

HGDIOBJ NewStockBrush(COLORREF color, UINT style) {
    Object o;
    o.type = OBJ_BRUSH;
    o.stock = true;
    o.brush = LOGBRUSH{style, color, 0};
    return NewObject(std::move(o));
}

} // namespace

void CreateStockObjects() {
    State& s = S();
    s.stockObjects[WHITE_BRUSH] = NewStockBrush(RGB(255, 255, 255), BS_SOLID);
    s.stockObjects[LTGRAY_BRUSH] = NewStockBrush(RGB(192, 192, 192), BS_SOLID);
    s.stockObjects[GRAY_BRUSH] = NewStockBrush(RGB(128, 128, 128), BS_SOLID);
    s.stockObjects[DKGRAY_BRUSH] = NewStockBrush(RGB(64, 64, 64), BS_SOLID);
    s.stockObjects[BLACK_BRUSH] = NewStockBrush(RGB(0, 0, 0), BS_SOLID);
    s.stockObjects[NULL_BRUSH] = NewStockBrush(0, BS_NULL);
    CreateStockPalette();

    // What a new memory DC holds: a 1x1 bitmap without pixels that nothing draws on.
    Object o;
    o.type = OBJ_BITMAP;
    o.stock = true;
    // Its bits stay null, which is how DcBitmap and GetObjectA tell it from a DIB section.
    o.bitmap = std::make_unique<Bitmap>();
    o.bitmap->header.biSize = sizeof(BITMAPINFOHEADER);
    o.bitmap->header.biWidth = 1;
    o.bitmap->header.biHeight = 1;
    o.bitmap->header.biPlanes = 1;
    o.bitmap->header.biBitCount = 1;
    // One pixel of one bit, with the row rounded up to 16 bits.
    o.bitmap->stride = 2;
    s.stockBitmap = NewObject(std::move(o));
}

namespace {

Dc NewDcRecord(DcKind kind, HWND hwnd) {
    Dc dc;
    dc.kind = kind;
    dc.hwnd = hwnd;
    dc.palette = HPALETTE(S().stockObjects[DEFAULT_PALETTE]);
    // Counts this DC as a holder of the default palette; DropDc takes the count back, so a record
    // made here must end up in the DC table.
    FindPalette(dc.palette)->selections++;
    dc.brush = S().stockObjects[WHITE_BRUSH];
    if (kind == DcKind::Memory) {
        dc.bitmap = S().stockBitmap;
    }
    return dc;
}

// Undoes what selection recorded before the record goes: the palette loses a holder, and the
// bitmap can again be selected elsewhere or deleted. Brushes keep no such record.
void DropDc(HDC hdc) {
    Dc* dc = FindDc(hdc);
    if (!dc) return;
    if (Palette* p = FindPalette(dc->palette)) p->selections--;
    if (Bitmap* b = FindBitmap(dc->bitmap)) b->selectedIn = nullptr;
    S().dcs.erase(uintptr_t(hdc));
}

void ScreenSize(int32_t* width, int32_t* height) {
    *width = 0;
    *height = 0;
    CurrentBackend().ScreenSize(width, height);
}

} // namespace

// A type of 0 accepts any object. The pointer stays good while other objects are added, since
// unordered_map does not move its elements, but ends when this object is erased.
Object* FindObject(HGDIOBJ handle, DWORD type) {
    auto it = S().objects.find(uintptr_t(handle));
    if (it == S().objects.end() || (type && it->second.type != type)) return nullptr;
    return &it->second;
}

Bitmap* FindBitmap(HGDIOBJ handle) {
    Object* o = FindObject(handle, OBJ_BITMAP);
    return o ? o->bitmap.get() : nullptr;
}

Palette* FindPalette(HGDIOBJ handle) {
    Object* o = FindObject(handle, OBJ_PAL);
    return o ? o->palette.get() : nullptr;
}

Dc* FindDc(HDC hdc) {
    auto it = S().dcs.find(uintptr_t(hdc));
    return it == S().dcs.end() ? nullptr : &it->second;
}

Bitmap* DcBitmap(Dc* dc) {
    if (!dc || dc->kind != DcKind::Memory) return nullptr;
    Bitmap* b = FindBitmap(dc->bitmap);
    return b && b->bits ? b : nullptr;
}

HGDIOBJ NewObject(Object&& object) {
    uintptr_t handle = NextHandle();
    S().objects.emplace(handle, std::move(object));
    return HGDIOBJ(handle);
}

} // namespace gdi
} // namespace pyxle::platform

using namespace pyxle::platform;
using namespace pyxle::platform::gdi;

// Each successful call adds a new DC record, even for the same window, and it stays in the table
// until ReleaseDC gets it back.
HDC GetDC(HWND hwnd) {
    if (!hwnd) return NewDc(NewDcRecord(DcKind::Screen, nullptr));
    DrawTarget target;
    if (GetWindowDrawTarget(hwnd, &target)) return NewDc(NewDcRecord(DcKind::Window, hwnd));
    return nullptr;
}

int ReleaseDC(HWND hwnd, HDC hdc) {
    Dc* dc = FindDc(hdc);
    // The window must be the one the DC was made for; a screen DC was stored with a null window
    // and is released with null.
    if (!dc || dc->kind == DcKind::Memory || dc->hwnd != hwnd) return 0;
    DropDc(hdc);
    return 1;
}

HDC CreateCompatibleDC(HDC hdc) {
    // The given DC is only checked for existence. Nothing is copied from it: the new DC starts
    // with the default palette, the white brush and the stock bitmap.
    if (hdc && !FindDc(hdc)) return nullptr;
    return NewDc(NewDcRecord(DcKind::Memory, nullptr));
}

BOOL DeleteDC(HDC hdc) {
    Dc* dc = FindDc(hdc);
    if (!dc || dc->kind != DcKind::Memory) return FALSE;
    DropDc(hdc);
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    if (!FindDc(hdc)) return 0;
    const State& s = S();
    int32_t width, height;
    switch (index) {
    case DRIVERVERSION:
        return 0x400;
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZRES:
        ScreenSize(&width, &height);
        return width;
    case VERTRES:
        ScreenSize(&width, &height);
        return height;
    case HORZSIZE:
        ScreenSize(&width, &height);
        // Millimetres at 96 pixels per inch, as 25.4 / 96 scaled by ten: 1920 pixels give 508. The
        // 64-bit product keeps large widths from overflowing.
        return int(int64_t(width) * 254 / 960);
    case VERTSIZE:
        ScreenSize(&width, &height);
        return int(int64_t(height) * 254 / 960);
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case BITSPIXEL:
        return s.noPalette ? 24 : 8;
    case PLANES:
        return 1;
    case NUMBRUSHES:
    case NUMPENS:
        return -1;
    case NUMFONTS:
        return 0;
    case RASTERCAPS: {
        int caps =
            RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
        return s.noPalette ? caps : caps | RC_PALETTE;
    }
    case NUMCOLORS:
        if (s.noPalette) return -1;
        // Counts the fixed colours under the current use: the usual twenty, black and white alone,
        // or none.
        return s.use == SYSPAL_STATIC ? 20 : s.use == SYSPAL_NOSTATIC ? 2 : 0;
    case SIZEPALETTE:
        return s.noPalette ? 0 : 256;
    case NUMRESERVED:
        return s.noPalette ? 0 : 20;
    case COLORRES:
        return s.noPalette ? 24 : 18;
    default:
        return 0;
    }
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    Dc* dc = FindDc(hdc);
    Object* o = FindObject(object, 0);
    if (!dc || !o) return nullptr;
    // Brushes go into any kind of DC, bitmaps into memory DCs only. Palettes fall through to null
    // here; SelectPalette handles them.
    if (o->type == OBJ_BRUSH) {
        HGDIOBJ previous = dc->brush;
        dc->brush = object;
        return previous;
    }
    if (o->type != OBJ_BITMAP || dc->kind != DcKind::Memory) return nullptr;
    // Must come before the selectedIn test, which would otherwise refuse a bitmap that this very
    // DC already holds.
    if (dc->bitmap == object) return object;
    Bitmap* b = o->bitmap.get();
    if (b->selectedIn && !o->stock) return nullptr; // one DC at a time
    HGDIOBJ previous = dc->bitmap;
    if (Bitmap* old = FindBitmap(previous)) old->selectedIn = nullptr;
    // The stock bitmap is never marked, because many memory DCs hold it at the same time.
    // Selecting it back is what frees a DIB section for another DC or for deletion.
    if (!o->stock) b->selectedIn = hdc;
    dc->bitmap = object;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    Object* o = FindObject(object, 0);
    if (!o) return FALSE;
    // Stock objects report success but stay, so DCs and stockObjects never point at a missing one.
    if (o->stock) return TRUE;
    if (o->type == OBJ_BITMAP && o->bitmap->selectedIn) return FALSE;
    if (o->type == OBJ_PAL || o->type == OBJ_BRUSH) {
        // DCs that hold it fall back to their stock object.
        HGDIOBJ fallback =
            o->type == OBJ_PAL ? S().stockObjects[DEFAULT_PALETTE] : S().stockObjects[WHITE_BRUSH];
        for (auto& [handle, dc] : S().dcs) {
            if (dc.palette == object) {
                dc.palette = HPALETTE(fallback);
                // Only a palette can match dc.palette, so fallback is the default palette here. It
                // gains one holder for each DC moved to it; the old palette's count disappears
                // with it.
                FindPalette(fallback)->selections++;
            }
            if (dc.brush == object) dc.brush = fallback;
        }
        // Frees the system slots while the handle still names a palette; otherwise they would stay
        // taken by an owner that no longer exists.
        if (o->type == OBJ_PAL) ForgetPaletteOwner(HPALETTE(object));
    }
    S().objects.erase(uintptr_t(object));
    return TRUE;
}

HGDIOBJ GetStockObject(int index) {
    if (index < 0 || index > DEFAULT_PALETTE) return nullptr;
    // Indexes in range that have no object here answer null, as their array entries were never
    // filled.
    return S().stockObjects[index];
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
    Object* o = FindObject(object, 0);
    if (!o) return 0;
    if (o->type == OBJ_PAL) {
        if (!buffer) return int(sizeof(WORD));
        if (size < int(sizeof(WORD))) return 0;
        WORD count = WORD(o->palette->entries.size());
        std::memcpy(buffer, &count, sizeof count);
        return int(sizeof(WORD));
    }
    if (o->type == OBJ_BRUSH) {
        if (!buffer) return int(sizeof(LOGBRUSH));
        if (size < int(sizeof(LOGBRUSH))) return 0;
        std::memcpy(buffer, &o->brush, sizeof(LOGBRUSH));
        return int(sizeof(LOGBRUSH));
    }
    const Bitmap& b = *o->bitmap;
    // Only a DIB section has pixels, and it can answer with the larger DIBSECTION. A buffer that
    // holds just a BITMAP gets that part alone, and the return value tells which was written.
    bool section = b.bits != nullptr;
    if (!buffer) return int(section ? sizeof(DIBSECTION) : sizeof(BITMAP));
    if (size < int(sizeof(BITMAP))) return 0;
    DIBSECTION ds{};
    ds.dsBm.bmType = 0;
    ds.dsBm.bmWidth = b.width;
    ds.dsBm.bmHeight = b.height;
    ds.dsBm.bmWidthBytes = b.stride;
    ds.dsBm.bmPlanes = 1;
    ds.dsBm.bmBitsPixel = b.header.biBitCount;
    // Points at the section's own pixels, not a copy; the memory belongs to the bitmap object.
    ds.dsBm.bmBits = b.bits.get();
    if (section && size >= int(sizeof(DIBSECTION))) {
        ds.dsBmih = b.header;
        // Worked out from the real row size whatever the creator's header said: a stride of 12 and
        // a height of 4 give 48.
        ds.dsBmih.biSizeImage = DWORD(b.stride) * DWORD(b.height);
        std::memcpy(buffer, &ds, sizeof ds);
        return int(sizeof(DIBSECTION));
    }
    std::memcpy(buffer, &ds.dsBm, sizeof(BITMAP));
    return int(sizeof(BITMAP));
}

DWORD GetObjectType(HGDIOBJ object) {
    // Either table may hold the handle, and shared numbering means at most one does, so the order
    // of the lookups does not change the answer.
    if (Dc* dc = FindDc(HDC(object))) return dc->kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
    Object* o = FindObject(object, 0);
    return o ? o->type : 0;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    Dc* dc = FindDc(hdc);
    if (!dc) return nullptr;
    switch (type) {
    case OBJ_BITMAP:
        return dc->kind == DcKind::Memory ? dc->bitmap : nullptr;
    case OBJ_PAL:
        return HGDIOBJ(dc->palette);
    case OBJ_BRUSH:
        return dc->brush;
    default:
        return nullptr;
    }
}

HBRUSH CreateSolidBrush(COLORREF color) {
    Object o;
    o.type = OBJ_BRUSH;
    // Drops the high byte, which can carry palette flags: 0x020000FF is stored as 0x0000FF, plain
    // red.
    o.brush = LOGBRUSH{BS_SOLID, color & 0xFFFFFF, 0};
    return HBRUSH(NewObject(std::move(o)));
}
