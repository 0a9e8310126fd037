// The BMP reader: still pictures in the Windows bitmap format (uncompressed, 1 to 24 bits per
// pixel). It keeps no copy of the picture: each Draw reads the visible rows from the stream
// and writes them into the target, converting other depths to 8-bit colour indexes.
#pragma once

#include "media/mImageBitmap.h"
#include "platform/kernel.h"

#include <cstdint>

class mImageBMP : public mImageBitmap {
public:
    mImageBMP();
    ~mImageBMP() override;

    int32_t Open() override;
    int32_t WriteHeader() override;
    int32_t Draw(int32_t x, int32_t y, const RECT* clip) override;
    int32_t WriteFrame(int32_t x, int32_t y, const RECT* rect) override;
    int32_t SeekFrame(int32_t frame, int32_t origin) override;
    void MatchPalette() override;
    int32_t EnableTransparency(int32_t on) override;
    int32_t SetTransparent(int32_t index) override;
    int32_t EnableRemap(int32_t on) override;

    HGLOBAL paletteBlock; // 256 RGBQUAD entries, `palette` while locked
    int32_t dataOffset;   // stream offset of the first stored row
    int32_t stride;       // bytes per stored row
    int32_t topDown;      // 1 when the file stores the top row first (a negative height)

private:
    // ---- One function per record, each false when the record refuses the file (reported)
    bool ReadFileHeader(int32_t start);
    bool ReadInfoHeader();
    bool ReadColorTable(int32_t count);

    // The stored rows of picture rows [top, bottom), columns [left, right), into the target
    // from (targetX, targetY); false when the stream fails or memory runs out (reported).
    bool DrawRows(int32_t top, int32_t bottom, int32_t left, int32_t right, int32_t targetX,
                  int32_t targetY);

    bool ReadRowBytes(int64_t at, uint8_t* destination, int32_t n);

    int32_t fileOffBits = 0; // from the file header, until the offset of the rows is known
    int32_t colorCount = 0;  // colour-table entries read, at most 256
    int32_t headerStart = 0; // stream offset of the file header, once opened
    RGBQUAD* paletteEntries = nullptr; // paletteBlock's entries
};
