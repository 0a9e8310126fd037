/*
 * Builds the inputs that the GDI tests share: DIB headers, colour tables, logical palettes and
 * 8-bit sections. MakeSection passes a header from MakeInfo to CreateDIBSection and selects the
 * result into a new memory DC, so a test can write pixels through bits and transfer them through
 * dc. The handles go to the caller; nothing here frees them.
 */
#include "tests/platform/gdi/GdiTest.h"

#include <cstdlib>
#include <cstring>

Info256 MakeInfo(int32_t width, int32_t height, const std::vector<RGBQUAD>& colors) {
    Info256 info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    // No colours gives 0, which for an 8-bit DIB means a full table of 256, here all zero.
    info.header.biClrUsed = DWORD(colors.size());
    for (size_t i = 0; i < colors.size() && i < 256; i++) info.colors[i] = colors[i];
    return info;
}

std::vector<RGBQUAD> DistinctColors() {
    std::vector<RGBQUAD> colors(256);
    for (int i = 0; i < 256; i++) colors[i] = Quad(BYTE(i), BYTE(255 - i), BYTE(i / 2));
    return colors;
}

HPALETTE MakePalette(const std::vector<PALETTEENTRY>& entries) {
    // LOGPALETTE already contains one entry, so this is one entry more than needed.
    std::vector<uint8_t> storage(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(storage.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(entries.size());
    if (!entries.empty()) {
        std::memcpy(lp->palPalEntry, entries.data(), entries.size() * sizeof(PALETTEENTRY));
    }
    return CreatePalette(lp);
}

std::vector<PALETTEENTRY> IdentityEntries(bool all) {
    HDC screen = GetDC(nullptr);
    std::vector<PALETTEENTRY> entries(256);
    GetSystemPaletteEntries(screen, 0, 256, entries.data());
    ReleaseDC(nullptr, screen);
    // Ten entries at each end keep the system colours, so 10 to 245 are replaced; with `all`, 1 to
    // 254.
    int fixed = all ? 1 : 10;
    for (int i = fixed; i < 256 - fixed; i++) {
        entries[i] = Entry(BYTE(i), BYTE(255 - i), 7, PC_RESERVED);
    }
    if (all) {
        entries[0] = Entry(0, 0, 0);
        entries[255] = Entry(255, 255, 255);
    }
    return entries;
}

Section GdiTest::MakeSection(int32_t width, int32_t height, const std::vector<RGBQUAD>& colors) {
    Section s;
    HDC screen = GetDC(nullptr);
    s.dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    Info256 info = MakeInfo(width, height, colors);
    void* bits = nullptr;
    s.bitmap = CreateDIBSection(s.dc, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_NE(s.bitmap, nullptr);
    EXPECT_NE(SelectObject(s.dc, s.bitmap), nullptr);
    s.bits = static_cast<uint8_t*>(bits);
    // DIB rows are padded to 4 bytes: a width of 7 gives a stride of 8.
    s.stride = (width + 3) / 4 * 4;
    return s;
}
