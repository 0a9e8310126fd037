// The engine's 8-bit pixel surface with its own colour table: in a global memory block
// (image frame buffers) or as a DIB section in a memory DC (the stage), with the settings
// that copies from it obey and its cached translation towards the last target.
#pragma once

#include "base/mObject.h"
#include "platform/gdi.h"
#include "platform/windef.h"

#include <cstdint>

// The bitmap's description, read by other classes through `info`.
struct BitmapInfo {
    int32_t width;
    int32_t height; // always positive
    int32_t bitCount;
    uint32_t planes;         // always 1
    int32_t stride;          // bytes per row in memory, a multiple of 4
    int32_t rowStep;         // from one picture row to the one below: stride, or -stride bottom-up
    uint32_t topDown;        // 1: the first row in memory is the top row
    uint8_t* bits;           // start of the pixel memory
    uint8_t* topRow;         // pixel (x, y) is topRow[y * rowStep + x]
    RGBQUAD* colors;         // 2^bitCount entries up to 8 bits, else null
    uint32_t paletteVersion; // raised at every change of the colour table
    uint32_t transparentIndex; // low byte: the key of transparent copies from this bitmap
    uint32_t flags;            // kFlagTransparent, kFlagRemap
    uint8_t* remapTable;       // translation towards remapTarget, one byte per index
    uint32_t remapActive;      // 1 when remapTable is not the identity
    HDC memoryDC;              // holds the DIB section; null in global memory
    BITMAPINFOHEADER* header;  // global memory: the header at the start of the block
};

class mBitmap : public virtual mObject {
public:
    static constexpr uint32_t kFlagTransparent = 1; // copies skip transparentIndex
    static constexpr uint32_t kFlagRemap = 2;       // copies go through the translation table

    mBitmap();
    mBitmap(int32_t width, int32_t height, int32_t bitCount);
    // Warns "Still in use" once when holders remain; destruction goes on regardless.
    virtual ~mBitmap();

    // ---- Storage
    // In one movable global block: header, colour table, pixels. A negative height asks for
    // top-down rows. 1 on success, 0 on failure (reported).
    int32_t Create(int32_t width, int32_t height, int32_t bitCount);
    // As a bottom-up DIB section in a memory DC compatible with the screen; bitCount 0 is 8.
    int32_t CreateSection(int32_t width, int32_t height, int32_t bitCount);
    // Frees everything and returns to the 1x1 placeholder state; answers 0.
    int32_t Release();
    // Copies entries first .. first + count - 1 (limited to the table) into the colour table.
    void SetColors(const RGBQUAD* entries, int32_t first, int32_t count);
    void SetTransparent(int32_t index);
    void EnableTransparency(int32_t on);
    void EnableRemap(int32_t on);
    // Changes the row order in memory; the picture seen through topRow and rowStep stays.
    void SetTopDown(int32_t topDown);

    // ---- Palettes and colour matching
    // The colour table as a screen palette whose static colours keep their places and whose
    // other entries are reserved for animation; the caller owns the palette. Null on failure.
    HPALETTE MakeIdentityPalette(int32_t remapPixels);
    // Index of the colour table's entry closest to `color`; -1 without a table.
    int32_t NearestColor(const RGBQUAD* color);
    // Builds the translation towards `target` (null: frees it); 1 when it is not the identity.
    int32_t BuildRemap(mBitmap* target);
    // SetColors, then the pixels are rewritten so that the picture keeps its look.
    void SetColorsRemapped(const RGBQUAD* entries, int32_t first, int32_t count);
    // The 256 colours a new bitmap starts with: the "PALETTE" resource "default" of
    // gResourceInstance when it holds a RIFF "PAL " palette, else the built-in table.
    static int32_t LoadDefaultPalette(RGBQUAD* out);

    // ---- Blitters: this bitmap is the source. The rectangle lies inside the target and the
    // source rectangle of its size at (sourceX, sourceY) inside this bitmap; callers clip.
    void Copy(mBitmap* target, const RECT* rect, int32_t sourceX, int32_t sourceY);
    void CopyTransparent(mBitmap* target, const RECT* rect, int32_t sourceX, int32_t sourceY);
    void CopyRemapped(mBitmap* target, const RECT* rect, int32_t sourceX, int32_t sourceY);
    void CopyTransparentRemapped(mBitmap* target, const RECT* rect, int32_t sourceX,
                                 int32_t sourceY);
    // The blitter that this bitmap's flags choose (nothing for flags above 3).
    void CopyByMode(mBitmap* target, const RECT* rect, int32_t sourceX, int32_t sourceY);
    // Draws this bitmap as an image placed with its top-left corner at (x, y) of `target`,
    // limited to `clip` (inside the target) when given: clips, then CopyByMode.
    void CopyPlaced(mBitmap* target, int32_t x, int32_t y, const RECT* clip);
    // The smallest rectangle that holds every pixel a copy from this bitmap puts down: the
    // whole bitmap, or with transparency (8 bits) the pixels that are not the key; empty when
    // there are none.
    RECT DrawnBounds() const;
    // Sets every pixel of each rectangle (inside this bitmap) to `color`.
    void FillRects(uint8_t color, const RECT* rects, int32_t count);
    // Puts the pixels of (sourceX, sourceY) on `dc` at `rect`: BitBlt from the memory DC of a
    // DIB section, else StretchDIBits through the bitmap's own header.
    void Draw(HDC dc, const RECT* rect, int32_t sourceX, int32_t sourceY);

    BitmapInfo* info;
    BitmapInfo bitmapInfo;
    HGLOBAL pixelBlock; // Create: header, colours, pixels; CreateSection: the colours
    HBITMAP dibSection;
    HGDIOBJ previousBitmap; // selected into memoryDC before the DIB section
    BITMAPINFO* drawInfo;   // the same address as header, for StretchDIBits
    HGLOBAL remapBlock;     // holds remapTable
    uint8_t placeholder[4]; // pixel store of the empty bitmap
    uint32_t remapVersion;  // the target's paletteVersion when remapTable was built
    mBitmap* remapTarget;   // the target remapTable was built for, or null
};
