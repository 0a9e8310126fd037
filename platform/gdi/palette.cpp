// The display's system palette, logical palettes, their realization and animation.
//
// The model: 256 system slots. Static slots hold the fixed colours (the twenty usual ones, only
// black 0 and white 255 under SYSPAL_NOSTATIC, none under SYSPAL_NOSTATIC256); the others are
// free until a realized palette takes them (Taken, or Reserved for PC_RESERVED entries, which
// AnimatePalette may change) and free again when that palette is deleted. A foreground
// realization takes free slots only: a palette realized first keeps its slots until deleted, and
// a later palette maps to what is there. A background realization takes no slots at all.
// Realizing in a memory DC does nothing (memory DCs only read their palette for DIB_PAL_COLORS).
//
// A display that is no palette device keeps its system palette fixed: realization maps entries
// to the nearest fixed colour and AnimatePalette changes logical palettes only.
#include "platform/gdi.h"
#include "platform/gdi/gdi_private.h"
#include "platform/gdi/system_palette.h"
#include "platform/kernel.h"
#include "platform/user/draw_target.h"

#include <algorithm>
#include <cstring>

namespace pyxle::platform {
namespace gdi {
namespace {

const PALETTEENTRY kLowStatics[10] = {
    {0, 0, 0, 0},     {128, 0, 0, 0},   {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
};
const PALETTEENTRY kHighStatics[10] = {
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},
    {0, 255, 0, 0},     {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},
    {0, 255, 255, 0},   {255, 255, 255, 0},
};

PALETTEENTRY StaticColor(int i) {
    if (i < 10) return kLowStatics[i];
    if (i >= 246) return kHighStatics[i - 246];
    return PALETTEENTRY{0, 0, 0, 0};
}

bool IsStaticSlot(UINT use, int i) {
    switch (use) {
    case SYSPAL_STATIC:
        return i < 10 || i >= 246;
    case SYSPAL_NOSTATIC:
        return i == 0 || i == 255;
    default:
        return false;
    }
}

bool SameColor(const PALETTEENTRY& a, const PALETTEENTRY& b) {
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

PALETTEENTRY Plain(const PALETTEENTRY& e) {
    return PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
}

uint32_t Distance(const PALETTEENTRY& a, const PALETTEENTRY& b) {
    int r = int(a.peRed) - b.peRed, g = int(a.peGreen) - b.peGreen, bl = int(a.peBlue) - b.peBlue;
    return uint32_t(r * r + g * g + bl * bl);
}

// The nearest system entry among slots that hold a settled colour (not free ones), preferring
// `preferred` on a tie with the best, then the lowest index.
uint8_t NearestSettled(const State& s, const PALETTEENTRY& e, int preferred, bool withReserved) {
    uint32_t best = UINT32_MAX;
    int result = 0;
    auto consider = [&](int i) {
        Slot slot = s.slots[i];
        if (slot == Slot::Free || (slot == Slot::Reserved && !withReserved)) return;
        uint32_t d = Distance(s.system[i], e);
        if (d < best) {
            best = d;
            result = i;
        }
    };
    if (preferred >= 0 && preferred < 256) consider(preferred);
    for (int i = 0; i < 256 && best != 0; i++) consider(i);
    return uint8_t(result);
}

int FreeSlot(const State& s, int preferred) {
    if (preferred < 256 && s.slots[preferred] == Slot::Free) return preferred;
    for (int i = 0; i < 256; i++) {
        if (s.slots[i] == Slot::Free) return i;
    }
    return -1;
}

void ForgetRealizations() {
    for (auto& [handle, object] : S().objects) {
        if (object.palette) {
            object.palette->realized = false;
            object.palette->map.clear();
        }
    }
}

// A slot leaves its owner: the owner's mapping no longer holds.
void Unown(State& s, int i) {
    if (s.owners[i]) {
        if (Palette* p = FindPalette(s.owners[i])) p->realized = false;
        s.owners[i] = nullptr;
    }
}

bool SameAsLastForeground(const State& s, const Palette& p) {
    const RealizedState* last = p.lastForeground.get();
    return p.realized && last && last->entries.size() == p.entries.size() &&
           std::memcmp(last->system, s.system, sizeof s.system) == 0 &&
           std::memcmp(last->slots, s.slots, sizeof s.slots) == 0 &&
           std::memcmp(last->owners, s.owners, sizeof s.owners) == 0 &&
           std::memcmp(last->entries.data(), p.entries.data(),
                       p.entries.size() * sizeof(PALETTEENTRY)) == 0;
}

void RememberForeground(const State& s, Palette& p) {
    if (!p.lastForeground) p.lastForeground = std::make_unique<RealizedState>();
    RealizedState& last = *p.lastForeground;
    std::memcpy(last.system, s.system, sizeof s.system);
    std::memcpy(last.slots, s.slots, sizeof s.slots);
    std::memcpy(last.owners, s.owners, sizeof s.owners);
    last.entries = p.entries;
}

UINT RealizeForeground(HPALETTE handle, Palette& p) {
    State& s = S();
    // A stage realizes its palette at every presentation: nothing to do when nothing moved.
    if (SameAsLastForeground(s, p)) return 0;
    PALETTEENTRY oldSystem[256];
    Slot oldSlots[256];
    HPALETTE oldOwners[256];
    std::memcpy(oldSystem, s.system, sizeof oldSystem);
    std::memcpy(oldSlots, s.slots, sizeof oldSlots);
    std::memcpy(oldOwners, s.owners, sizeof oldOwners);
    for (int i = 0; i < 256; i++) {
        if (s.owners[i] == handle) {
            s.slots[i] = Slot::Free;
            s.owners[i] = nullptr;
        }
    }

    UINT fresh = 0;
    p.map.assign(p.entries.size(), 0);
    for (size_t i = 0; i < p.entries.size(); i++) {
        const PALETTEENTRY& e = p.entries[i];
        int own = int(i);
        if (e.peFlags & PC_EXPLICIT) {
            p.map[i] = e.peRed; // the low byte names the system entry
            continue;
        }
        if (s.slots[own] == Slot::Static && SameColor(s.system[own], e)) {
            p.map[i] = uint8_t(own); // a static colour at its own place stays there
            continue;
        }
        bool separate = e.peFlags & (PC_RESERVED | PC_NOCOLLAPSE);
        if (!separate) {
            uint8_t near = NearestSettled(s, e, own, false);
            if (Distance(s.system[near], e) == 0) {
                p.map[i] = near;
                continue;
            }
        }
        int slot = FreeSlot(s, own);
        if (slot < 0) {
            p.map[i] = NearestSettled(s, e, own, false);
            continue;
        }
        s.slots[slot] = (e.peFlags & PC_RESERVED) ? Slot::Reserved : Slot::Taken;
        s.owners[slot] = handle;
        s.system[slot] = Plain(e);
        p.map[i] = uint8_t(slot);
        if (oldOwners[slot] != handle || oldSlots[slot] != s.slots[slot] ||
            !SameColor(oldSystem[slot], s.system[slot])) {
            fresh++;
        }
    }
    p.realized = true;
    if (std::memcmp(oldSystem, s.system, sizeof oldSystem) != 0) SystemPaletteChanged();
    RememberForeground(s, p);
    return fresh;
}

// Every entry goes to the nearest colour already there; no slot changes hands.
void RealizeByNearest(Palette& p, bool withFree) {
    const State& s = S();
    p.lastForeground.reset(); // the map is no longer the foreground one
    p.map.assign(p.entries.size(), 0);
    for (size_t i = 0; i < p.entries.size(); i++) {
        const PALETTEENTRY& e = p.entries[i];
        if (e.peFlags & PC_EXPLICIT) {
            p.map[i] = e.peRed;
        } else if (withFree) {
            p.map[i] = NearestIndex(SystemColors(), 256, e.peRed, e.peGreen, e.peBlue);
        } else {
            p.map[i] = NearestSettled(s, e, int(i), true);
        }
    }
    p.realized = true;
}

void ApplyUse(UINT use) {
    State& s = S();
    bool changed = false;
    for (int i = 0; i < 256; i++) {
        bool wanted = IsStaticSlot(use, i);
        if (wanted && s.slots[i] != Slot::Static) {
            Unown(s, i);
            s.slots[i] = Slot::Static;
            PALETTEENTRY c = StaticColor(i);
            changed = changed || !SameColor(c, s.system[i]);
            s.system[i] = c;
        } else if (!wanted && s.slots[i] == Slot::Static) {
            s.slots[i] = Slot::Free; // keeps its colour until a palette takes it
        }
    }
    s.use = use;
    if (changed) SystemPaletteChanged();
}

Palette* DcPalette(Dc* dc) {
    Palette* p = dc ? FindPalette(dc->palette) : nullptr;
    return p ? p : FindPalette(S().stockObjects[DEFAULT_PALETTE]);
}

} // namespace

void ResetDisplay() {
    State& s = S();
    s.use = (s.noStaticAtStart && !s.noPalette) ? SYSPAL_NOSTATIC : SYSPAL_STATIC;
    for (int i = 0; i < 256; i++) {
        bool fixed = s.noPalette || IsStaticSlot(s.use, i);
        s.slots[i] = fixed ? Slot::Static : Slot::Free;
        s.system[i] = (s.noPalette || s.use == SYSPAL_STATIC || i == 255)
                          ? StaticColor(i)
                          : PALETTEENTRY{0, 0, 0, 0};
        s.owners[i] = nullptr;
    }
    s.systemVersion = NewVersion();
    ForgetRealizations();
}

void CreateStockPalette() {
    Object o;
    o.type = OBJ_PAL;
    o.stock = true;
    o.palette = std::make_unique<Palette>();
    for (int i = 0; i < 10; i++) o.palette->entries.push_back(kLowStatics[i]);
    for (int i = 0; i < 10; i++) o.palette->entries.push_back(kHighStatics[i]);
    S().stockObjects[DEFAULT_PALETTE] = NewObject(std::move(o));
}

const RGBQUAD* SystemColors() {
    State& s = S();
    if (s.systemColorsVersion != s.systemVersion) {
        for (int i = 0; i < 256; i++) {
            s.systemColors[i] =
                RGBQUAD{s.system[i].peBlue, s.system[i].peGreen, s.system[i].peRed, 0};
        }
        s.systemColorsVersion = s.systemVersion;
    }
    return s.systemColors;
}

void SystemPaletteChanged() {
    S().systemVersion = NewVersion();
    ShowAllSurfaces();
}

uint8_t NearestIndex(const RGBQUAD* table, uint32_t count, BYTE red, BYTE green, BYTE blue) {
    uint32_t best = UINT32_MAX;
    uint32_t result = 0;
    for (uint32_t i = 0; i < count && i < 256; i++) {
        int r = int(table[i].rgbRed) - red, g = int(table[i].rgbGreen) - green,
            b = int(table[i].rgbBlue) - blue;
        uint32_t d = uint32_t(r * r + g * g + b * b);
        if (d < best) {
            best = d;
            result = i;
            if (d == 0) break;
        }
    }
    return uint8_t(result);
}

void PaletteColors(Dc* dc, const WORD* indexes, uint32_t count, RGBQUAD* out) {
    const Palette* p = DcPalette(dc);
    for (uint32_t k = 0; k < count; k++) {
        WORD index = indexes[k];
        out[k] = RGBQUAD{0, 0, 0, 0}; // an index beyond the palette reads as black
        if (p && index < p->entries.size()) {
            const PALETTEENTRY& e = p->entries[index];
            out[k] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
        }
    }
}

void PaletteSystemIndexes(Dc* dc, const WORD* indexes, uint32_t count, uint8_t* out) {
    const Palette* p = DcPalette(dc);
    for (uint32_t k = 0; k < count; k++) {
        WORD index = indexes[k];
        if (!p || index >= p->entries.size()) {
            out[k] = 0;
        } else if (p->realized && index < p->map.size()) {
            out[k] = p->map[index];
        } else {
            const PALETTEENTRY& e = p->entries[index];
            out[k] = NearestIndex(SystemColors(), 256, e.peRed, e.peGreen, e.peBlue);
        }
    }
}

void ForgetPaletteOwner(HPALETTE palette) {
    State& s = S();
    for (int i = 0; i < 256; i++) {
        if (s.owners[i] == palette) {
            s.owners[i] = nullptr;
            s.slots[i] = Slot::Free;
        }
    }
}

} // namespace gdi

const PALETTEENTRY* SystemPalette() {
    return gdi::S().system;
}

} // namespace pyxle::platform

using namespace pyxle::platform;
using namespace pyxle::platform::gdi;

// Palettes hold 1 to 256 entries, so that every entry can map to a system slot.
HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palNumEntries == 0 || palette->palNumEntries > 256) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Object o;
    o.type = OBJ_PAL;
    o.palette = std::make_unique<Palette>();
    o.palette->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return HPALETTE(NewObject(std::move(o)));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground) {
    Dc* dc = FindDc(hdc);
    Palette* p = FindPalette(palette);
    if (!dc || !p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HPALETTE previous = dc->palette;
    if (Palette* old = FindPalette(previous)) old->selections--;
    p->selections++;
    dc->palette = palette;
    dc->background = forceBackground != FALSE;
    return previous;
}

// Answers the entries that went into system slots they did not hold before.
UINT RealizePalette(HDC hdc) {
    Dc* dc = FindDc(hdc);
    if (!dc) return UINT(GDI_ERROR);
    if (dc->kind == DcKind::Memory) return 0;
    Palette* p = FindPalette(dc->palette);
    if (!p) return UINT(GDI_ERROR);
    if (S().noPalette) {
        RealizeByNearest(*p, true);
        return 0;
    }
    if (dc->background) {
        RealizeByNearest(*p, false);
        return 0;
    }
    return RealizeForeground(dc->palette, *p);
}

// Changes the PC_RESERVED entries of the range; those that own a system slot change it, and
// with it every pixel on screen that shows it.
BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    Object* o = FindObject(palette, OBJ_PAL);
    if (!o || o->stock || !entries) return FALSE;
    Palette& p = *o->palette;
    State& s = S();
    bool changed = false;
    for (UINT k = 0; k < count && size_t(start) + k < p.entries.size(); k++) {
        PALETTEENTRY& e = p.entries[start + k];
        if (!(e.peFlags & PC_RESERVED)) continue;
        e.peRed = entries[k].peRed;
        e.peGreen = entries[k].peGreen;
        e.peBlue = entries[k].peBlue;
        if (!p.realized || start + k >= p.map.size()) continue;
        uint8_t slot = p.map[start + k];
        if (s.slots[slot] == Slot::Reserved && s.owners[slot] == palette &&
            !SameColor(s.system[slot], e)) {
            s.system[slot] = Plain(e);
            changed = true;
        }
    }
    if (changed) SystemPaletteChanged();
    return TRUE;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
    Palette* p = FindPalette(palette);
    if (!p) return 0;
    if (!entries) return UINT(p->entries.size());
    if (start >= p->entries.size()) return 0;
    UINT n = UINT(std::min<size_t>(count, p->entries.size() - start));
    std::copy_n(p->entries.begin() + start, n, entries);
    return n;
}

// Takes effect on screen at the palette's next realization.
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    Object* o = FindObject(palette, OBJ_PAL);
    if (!o || o->stock || !entries || start >= o->palette->entries.size()) return 0;
    Palette& p = *o->palette;
    UINT n = UINT(std::min<size_t>(count, p.entries.size() - start));
    std::copy_n(entries, n, p.entries.begin() + start);
    return n;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
    Palette* p = FindPalette(palette);
    if (!p) return UINT(CLR_INVALID);
    RGBQUAD table[256];
    for (size_t i = 0; i < p->entries.size(); i++) {
        table[i] = RGBQUAD{p->entries[i].peBlue, p->entries[i].peGreen, p->entries[i].peRed, 0};
    }
    return NearestIndex(table, uint32_t(p->entries.size()), GetRValue(color), GetGValue(color),
                        GetBValue(color));
}

// The display's palette, fixed or not; a null buffer asks for its size.
UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, LPPALETTEENTRY entries) {
    if (!FindDc(hdc)) return 0;
    if (!entries) return 256;
    if (start >= 256) return 0;
    UINT n = std::min<UINT>(count, 256 - start);
    std::copy_n(S().system + start, n, entries);
    return n;
}

UINT GetSystemPaletteUse(HDC hdc) {
    return FindDc(hdc) ? S().use : SYSPAL_ERROR;
}

// Answers the use before; SYSPAL_ERROR on a display that is no palette device.
UINT SetSystemPaletteUse(HDC hdc, UINT use) {
    if (!FindDc(hdc) || S().noPalette) return SYSPAL_ERROR;
    if (use != SYSPAL_STATIC && use != SYSPAL_NOSTATIC && use != SYSPAL_NOSTATIC256) {
        return SYSPAL_ERROR;
    }
    UINT previous = S().use;
    ApplyUse(use);
    return previous;
}
