// The FLIC reader (FLI and FLC animations): decodes each frame, in file order, into a frame
// bitmap of its own and draws from there into the target with the blitters.
#pragma once

#include "base/bytes.h"
#include "graphics/mBitmap.h"
#include "media/FlicFormat.h"
#include "media/mImageBitmap.h"

#include <cstdint>

class mImageFlic : public mImageBitmap {
public:
    mImageFlic();
    ~mImageFlic() override;

    int32_t Open() override;
    int32_t WriteHeader() override;
    int32_t Draw(int32_t x, int32_t y, const RECT* clip) override;
    int32_t WriteFrame(int32_t x, int32_t y, const RECT* rect) override;
    int32_t SeekFrame(int32_t frame, int32_t origin) override;
    void MatchPalette() override;
    int32_t SetTarget(mBitmap* bitmap) override;
    int32_t EnableTransparency(int32_t on) override;
    int32_t SetTransparent(int32_t index) override;
    int32_t EnableRemap(int32_t on) override;
    // For the decoded frame: the bounds of its pixels that are not transparent, found once a
    // decode.
    RECT DrawnArea(int32_t frame) override;

    // Destroys the frame bitmap and closes the stream; a later Open starts afresh.
    void Close();

    uint8_t header[flic::kHeaderSize];
    mBitmap* frameBitmap;
    BitmapInfo* frameBitmapInfo;
    int32_t decodedFrame; // the frame that frameBitmap holds
    int32_t noDraw;       // 1 while frames are decoded for the reader's own purposes
    int32_t autoKey;      // 1 until the transparent colour is fixed

private:
    uint32_t Oframe1() const { return GetU32(header + flic::kOframe1At); }
    uint32_t Oframe2() const { return GetU32(header + flic::kOframe2At); }
    void DestroyFrameBitmap();
    // The target has the frame bitmap's depth; else reported.
    bool TargetFits();
    int32_t DecodeFrame();
    void ClampDirty();
    void SkipToFrameEnd(int64_t frameEnd);

    // ---- Reading a frame's chunks, in mImageFlicChunks.cpp
    // Decodes the chunk of `type` whose bytes run from cur to `chunkEnd`, from the buffer in
    // place when the valid data holds them all, else through the stream.
    void DecodeChunk(uint16_t type, int64_t chunkEnd);
    // The frame record's dirty rectangle becomes the whole picture.
    void WholePictureDirty() {
        frameInfo->dirtyLeft = 0;
        frameInfo->dirtyTop = 0;
        frameInfo->dirtyRight = frameInfo->width;
        frameInfo->dirtyBottom = frameInfo->height;
    }

    // ---- One decoder per chunk kind, over either checked reader (base/CheckedReader.h)
    template <class Reader> void DecodeChunkWith(Reader in, uint16_t type);
    template <class Reader> void DecodeColors(Reader in, int32_t shift);
    template <class Reader> void DecodeDeltaFlc(Reader in);
    template <class Reader> void DecodeDeltaFli(Reader in);
    template <class Reader> void DecodeByteRun(Reader in);
    template <class Reader> void DecodeFliCopy(Reader in);
    void DecodeBlack();

    bool oframe2Pending = false; // the header gave no second-frame offset
    bool drawnAreaKnown = false; // drawnArea holds the decoded frame's, as it is drawn now
    RECT drawnArea{0, 0, 0, 0};
};
