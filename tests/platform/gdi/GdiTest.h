// Helpers of the GDI tests: DIB sections in memory DCs, colour tables and logical palettes.
#pragma once

#include "platform/gdi.h"
#include "tests/support/PlatformTest.h"

#include <cstdint>
#include <vector>

// A BITMAPINFO with room for a whole 8-bit colour table.
struct Info256 {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];

    const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

// An 8-bit header for a width by height DIB (height < 0: top-down) and `colors`.
Info256 MakeInfo(int32_t width, int32_t height, const std::vector<RGBQUAD>& colors);

inline RGBQUAD Quad(BYTE r, BYTE g, BYTE b) {
    return RGBQUAD{b, g, r, 0};
}
inline PALETTEENTRY Entry(BYTE r, BYTE g, BYTE b, BYTE flags = 0) {
    return PALETTEENTRY{r, g, b, flags};
}
// 256 colours, each distinct: (i, 255 - i, i / 2).
std::vector<RGBQUAD> DistinctColors();

HPALETTE MakePalette(const std::vector<PALETTEENTRY>& entries);
// The display's statics at their places, and PC_RESERVED colours (i, 255 - i, 7) between
// them; with `all`, only 0 (black) and 255 (white) stay fixed.
std::vector<PALETTEENTRY> IdentityEntries(bool all);

// A DIB section selected into its own memory DC.
struct Section {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    uint8_t* bits = nullptr;
    int32_t stride = 0;
};

class GdiTest : public PlatformTest {
protected:
    Section MakeSection(int32_t width, int32_t height, const std::vector<RGBQUAD>& colors);
};
