// The BMP reader: still pictures in the Windows bitmap format: the 40-byte information header
// and those that extend it, 1 to 32 bits per pixel, bit fields and the 8- and 4-bit run-length
// compressions. It keeps no copy of the picture: each Draw reads the visible rows from the
// stream (a run-length picture: its codes up to the last visible row) and writes them into the
// target, converting other depths to 8-bit colour indexes.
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
    // What the headers said, once opened: the information header's size, the layout code
    // (bmp::kUncompressed, kRle8, kRle4 or kBitFields) and, at 16 and 32 bits, the masks of
    // red, green and blue in a pixel (the format's defaults without bit fields).
    int32_t headerSize = 0;
    uint32_t compression = 0;
    uint32_t colorMasks[3] = {};

private:
    // ---- One function per record, each false when the record refuses the file (reported)
    bool ReadFileHeader(int32_t start);
    bool ReadInfoHeader();
    void ReadColorMasks(const uint8_t* header);
    bool ReadColorTable(int32_t count);
    bool Refuse(const char* kind);

    // The stored rows of picture rows [top, bottom), columns [left, right), into the target
    // from (targetX, targetY); false when the stream fails or memory runs out (reported).
    bool DrawRows(int32_t top, int32_t bottom, int32_t left, int32_t right, int32_t targetX,
                  int32_t targetY);
    // The same from the run-length codes, read from the first up to the last visible row.
    bool DrawRuns(int32_t top, int32_t bottom, int32_t left, int32_t right, int32_t targetX,
                  int32_t targetY);

    bool ReadRowBytes(int64_t at, uint8_t* destination, int32_t n);
    // count indexes from 16- or 32-bit pixels through the colour masks and the 4-4-4 table.
    void ConvertMaskedRow(const uint8_t* source, uint8_t* destination, int32_t count) const;
    // Whether pixels are laid out as the format's defaults, as a target of the same depth
    // takes them.
    bool PlainLayout() const;

    // Where a mask keeps its channel: the lowest bit and the number of bits up to the highest.
    struct Channel {
        int32_t shift = 0, bits = 0;
    };

    int32_t fileOffBits = 0; // from the file header, until the offset of the rows is known
    int32_t colorCount = 0;  // colour-table entries read, at most 256
    int32_t headerStart = 0; // stream offset of the file header, once opened
    int32_t tableStart = 0;  // file offset of the colour table from the file header
    Channel channels[3];     // of colorMasks
    RGBQUAD* paletteEntries = nullptr; // paletteBlock's entries
};
