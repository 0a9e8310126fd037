// The base of every picture source: at once the stream it is read from (mFile) and a media
// source (mImage), describing the picture in two records and drawing into a target bitmap.
#pragma once

#include "base/mFile.h"
#include "graphics/mBitmap.h"
#include "media/mImage.h"
#include "platform/windef.h"

#include <cstdint>

// The file record.
struct ImageInfo {
    int32_t frames;      // 1 for still pictures
    uint32_t tag;        // "FLI", "FLC", "BMP", "PCX", "AVI "; 0 while no header has been read
    int32_t dataSize;    // informational
    int32_t imageWidth;  // the decoders' row length
    int32_t imageHeight; // the decoders' row count
    int32_t reserved;
};

// The frame record.
struct FrameInfo {
    int32_t current; // the frame Draw shows; -1 before the first Open
    int32_t frameSize;
    int32_t delayMs;
    int32_t width; // for clipping, new bitmaps and whole-picture dirty rectangles
    int32_t height;
    int32_t bitCount; // per plane
    int32_t planes;
    int32_t originX; // hot spot, subtracted by sprites when they place the picture
    int32_t originY;
    int32_t dirtyLeft; // what the last decoded frame changed, right and bottom exclusive
    int32_t dirtyTop;
    int32_t dirtyRight;
    int32_t dirtyBottom;
    int32_t transparent;
    uint32_t transparentIndex;
    RGBQUAD* palette; // 256 entries
    int32_t paletteChanged;
    int32_t remap;
    int32_t autoAdvance;
};

class mImageBitmap : public virtual mFile, public virtual mImage {
public:
    mImageBitmap();
    virtual ~mImageBitmap();

    // 1 when the header was read and decoding is ready, else 0.
    virtual int32_t Open() = 0;
    virtual int32_t WriteHeader() = 0;
    // The number of the frame now decoded (0 for stills), -1 on failure.
    virtual int32_t Draw(int32_t x, int32_t y, const RECT* clip) = 0;
    virtual int32_t WriteFrame(int32_t x, int32_t y, const RECT* rect) = 0;
    // origin 0 from the first frame, 1 from the decoded frame, 2 back from the frame count.
    virtual int32_t SeekFrame(int32_t frame, int32_t origin) = 0;
    virtual void MatchPalette() = 0;
    // A new bitmap holding the current frame, owned by the caller; null on failure.
    virtual mBitmap* CreateBitmap(int32_t useOwnDepth);
    // Holds `bitmap` (counted) as the target of Draw; null lets go. 1 accepted, 0 refused.
    virtual int32_t SetTarget(mBitmap* bitmap);
    virtual int32_t SetAutoAdvance(int32_t on);
    virtual int32_t EnableTransparency(int32_t on);
    virtual int32_t SetTransparent(int32_t index);
    virtual int32_t EnableRemap(int32_t on);
    // The part of frame `frame` that Draw puts down, in picture coordinates: the whole picture
    // unless the reader knows it for that frame.
    virtual RECT DrawnArea(int32_t frame);

    // ---- For the readers of deep pictures
    // The 4096-entry table from 4-bit red, green, blue (red highest) to the target's nearest
    // colours, when the picture is deeper than 8 bits and the target is not; else none.
    void BuildConvertTable();
    void FreeConvertTable();
    // count 8-bit indexes from a row in the picture's own format (planes planeStride apart).
    void ConvertRow(const uint8_t* source, uint8_t* destination, int32_t count,
                    int32_t planeStride);

    ImageInfo* imageInfo;
    FrameInfo* frameInfo;
    BitmapInfo* targetInfo;
    mBitmap* target;
    int32_t remapNeeded;
    ImageInfo fileRecord;
    FrameInfo frameRecord;
    uint8_t* convertTable;

private:
    HGLOBAL convertBlock = nullptr;
};
