// The PCX reader (run-length scan lines, 1 to 8 bits per pixel in one or more planes, the
// header's 16 colours and the 256-colour palette at the end), and the DCX reader, a table of
// PCX pages in one file shown as frames. Each Draw decodes the picture from its first scan
// line into the target, clipped.
#pragma once

#include "media/PcxFormat.h"
#include "media/mImageBitmap.h"
#include "platform/kernel.h"

#include <cstdint>

class mImagePCX : public mImageBitmap {
public:
    mImagePCX();
    ~mImagePCX() override;

    int32_t Open() override;
    int32_t WriteHeader() override;
    int32_t Draw(int32_t x, int32_t y, const RECT* clip) override;
    int32_t WriteFrame(int32_t x, int32_t y, const RECT* rect) override;
    int32_t SeekFrame(int32_t frame, int32_t origin) override;
    void MatchPalette() override;
    int32_t EnableTransparency(int32_t on) override;
    int32_t SetTransparent(int32_t index) override;
    int32_t EnableRemap(int32_t on) override;

    int32_t pageMode;     // 1 for a DCX page: Open leaves the 256-colour palette to the DCX
    HGLOBAL paletteBlock; // 256 RGBQUAD entries
    RGBQUAD* paletteEntries;
    int32_t dataOffset;    // the first encoded scan line
    int32_t scanLineBytes; // decoded bytes of one scan line: planes * bytesPerLine
    int32_t bytesPerLine;  // per plane

protected:
    // The page's header at the stream's position; 1, or 0 when it is refused (reported).
    int32_t OpenPage();
    // Looks for the 256-colour palette in the 769 bytes from `at`, which must lie after the
    // page's header; a picture deeper than 8 bits without one has no palette.
    void ReadTailPalette(int64_t at);

private:
    void ReadHeaderColors(const uint8_t* header);
    // The decoded scan lines of rows [firstRow, lastRow), columns [firstCol, lastCol), into the
    // target from (targetX, targetY); false when the data ends or memory runs out (reported).
    bool DrawRows(int32_t firstRow, int32_t lastRow, int32_t firstCol, int32_t lastCol,
                  int32_t targetX, int32_t targetY);
    // Whether ConvertRow makes 8-bit indexes of this layout.
    bool Convertible() const;
};

class mImageDCX : public mImagePCX {
public:
    mImageDCX();

    int32_t Open() override;
    int32_t WriteHeader() override;
    int32_t Draw(int32_t x, int32_t y, const RECT* clip) override;
    int32_t WriteFrame(int32_t x, int32_t y, const RECT* rect) override;
    // Selects page n (origin 0), current + n (1) or pageCount - n (2); the current page.
    int32_t SeekFrame(int32_t frame, int32_t origin) override;

    int32_t dcxStart;
    int32_t pageCount;
    uint8_t pageTable[pcx::kDcxTableSize]; // the magic number, then the page offsets

private:
    uint32_t PageOffset(int32_t page) const;
    int32_t tableLoaded = 0;
};
