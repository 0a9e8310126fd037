// GDI's own state, shared by its source files: the object and DC tables, the display and the
// system palette, and the colour translation that blits use.
#pragma once

#include "platform/gdi.h"
#include "platform/kernel/pixel_memory.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pyxle::platform::gdi {

// A 256-entry index translation; identity when every index maps to itself.
struct Translation {
    uint8_t map[256];
    bool identity = true;
};

struct Bitmap {
    int32_t width = 1;
    int32_t height = 1;
    bool topDown = false;
    int32_t stride = 0;
    PixelMemory bits;          // null for the stock bitmap of new memory DCs
    BITMAPINFOHEADER header{}; // as given to CreateDIBSection
    RGBQUAD colors[256]{};     // entries beyond colorCount stay black
    uint32_t colorCount = 0;
    uint64_t colorVersion = 0; // a fresh value at every change of the colour table
    HDC selectedIn = nullptr;

    // Cached translations of this bitmap's colours towards the screen and another bitmap.
    Translation toScreen;
    uint64_t toScreenKey[2] = {0, 0};
    Translation toBitmap;
    uint64_t toBitmapKey[2] = {0, 0};

    uint8_t* Row(int32_t y) const {
        return bits.get() + ptrdiff_t(topDown ? y : height - 1 - y) * stride;
    }
};

enum class Slot : uint8_t { Static, Free, Taken, Reserved };

// What a foreground realization saw and left: while all of it is unchanged, realizing the
// same palette again changes nothing.
struct RealizedState {
    PALETTEENTRY system[256];
    Slot slots[256];
    HPALETTE owners[256];
    std::vector<PALETTEENTRY> entries;
};

struct Palette {
    std::vector<PALETTEENTRY> entries;
    std::vector<uint8_t> map; // logical entry -> system index, valid while `realized`
    bool realized = false;
    int selections = 0; // DCs that hold it
    std::unique_ptr<RealizedState> lastForeground;
};

struct Object {
    DWORD type = 0; // OBJ_BITMAP, OBJ_PAL, OBJ_BRUSH
    bool stock = false;
    std::unique_ptr<Bitmap> bitmap;
    std::unique_ptr<Palette> palette;
    LOGBRUSH brush{};
};

enum class DcKind { Window, Screen, Memory };

struct Dc {
    DcKind kind = DcKind::Memory;
    HWND hwnd = nullptr;      // window DCs
    HGDIOBJ bitmap = nullptr; // memory DCs
    HPALETTE palette = nullptr;
    bool background = false; // palette selected for background realization
    HGDIOBJ brush = nullptr;
};

struct State {
    bool started = false;
    std::unordered_map<uintptr_t, Object> objects;
    std::unordered_map<uintptr_t, Dc> dcs;
    uintptr_t nextHandle = 0x1000;
    HGDIOBJ stockObjects[DEFAULT_PALETTE + 1] = {};
    HGDIOBJ stockBitmap = nullptr;

    // The display.
    bool noPalette = false;
    bool noStaticAtStart = false;
    UINT use = SYSPAL_STATIC;
    PALETTEENTRY system[256]{};
    Slot slots[256]{};
    HPALETTE owners[256]{}; // who holds a Taken or Reserved entry
    uint64_t systemVersion = 0;
    RGBQUAD systemColors[256]{}; // `system` as a colour table, as of systemColorsVersion
    uint64_t systemColorsVersion = 0;

    // The last translation that StretchDIBits built for a DIB_RGB_COLORS table, towards the
    // table of version dibKey (the system palette or a DIB section).
    RGBQUAD dibFrom[256]{};
    uint32_t dibCount = 0;
    uint64_t dibKey = 0;
    Translation dibTranslation;
};

State& S();
// A value never handed out before, for colour-table and system-palette versions.
uint64_t NewVersion();

Object* FindObject(HGDIOBJ handle, DWORD type);
Bitmap* FindBitmap(HGDIOBJ handle);
Palette* FindPalette(HGDIOBJ handle);
Dc* FindDc(HDC hdc);
// The DIB section selected into a memory DC, or null.
Bitmap* DcBitmap(Dc* dc);
HGDIOBJ NewObject(Object&& object);

// Display, system palette and stock palette (palette.cpp).
void ResetDisplay();
void CreateStockPalette();
const RGBQUAD* SystemColors(); // the system palette as 256 RGBQUADs
void SystemPaletteChanged();   // new version, surfaces shown again
uint8_t NearestIndex(const RGBQUAD* table, uint32_t count, BYTE red, BYTE green, BYTE blue);
// Colours of a DC's logical palette for DIB_PAL_COLORS tables: entry k of `indexes`.
void PaletteColors(Dc* dc, const WORD* indexes, uint32_t count, RGBQUAD* out);
// For a window or the screen: the system index of entry k of `indexes` of the DC's palette.
void PaletteSystemIndexes(Dc* dc, const WORD* indexes, uint32_t count, uint8_t* out);
// A deleted palette's system entries become free.
void ForgetPaletteOwner(HPALETTE palette);

// Translation of `count` source colours towards a table of `toCount` colours: an index keeps
// its value where both tables hold the same colour, else it goes to the nearest entry. Indexes
// from `count` on lie outside the source's table and keep their value.
void BuildTranslation(const RGBQUAD* from, uint32_t count, const RGBQUAD* to, uint32_t toCount,
                      Translation* out);

} // namespace pyxle::platform::gdi
