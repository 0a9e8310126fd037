// The FLIC reader (FLI and FLC animations): decodes each frame, in file order, into a frame
// bitmap of its own and draws from there into the target with the blitters.
#pragma once

#include "media/mImage.h"

#include <cstdint>

class mImageFlic : public mImageBitmap {
public:
    static constexpr int32_t kHeaderSize = 128;
    static constexpr int32_t kFrameHeaderSize = 16;
    static constexpr int32_t kChunkHeaderSize = 6;
    static constexpr uint16_t kMagicFli = 0xAF11;
    static constexpr uint16_t kMagicFlc = 0xAF12;
    static constexpr uint16_t kMagicFrame = 0xF1FA;
    enum : uint16_t {
        kColor256 = 4,
        kDeltaFlc = 7,
        kColor64 = 11,
        kDeltaFli = 12,
        kBlack = 13,
        kByteRun = 15,
        kFliCopy = 16,
        kPstamp = 18,
    };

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

    // Destroys the frame bitmap and closes the stream; a later Open starts afresh.
    void Close();

    uint8_t header[kHeaderSize];
    mBitmap* frameBitmap;
    BitmapInfo* frameBitmapInfo;
    int32_t decodedFrame; // the frame that frameBitmap holds
    int32_t noDraw;       // 1 while frames are decoded for the reader's own purposes
    int32_t autoKey;      // 1 until the transparent colour is fixed

private:
    uint32_t Oframe1() const { return GetU32(header + 80); }
    uint32_t Oframe2() const { return GetU32(header + 84); }
    void DestroyFrameBitmap();
    int32_t DecodeFrame();
    void ClampDirty();

    // ---- Reading a frame's chunks, in mImageFlicChunks.cpp
    int64_t Offset() const { return info->baseOffset + (info->cur - info->base); }
    // Moves forward to `offset` (never back), through refills; stops where the data ends.
    void SkipTo(int64_t offset);
    // Decodes the chunk of `type` whose bytes run from cur to `chunkEnd`, from the buffer in
    // place when the valid data holds them all, else through the stream.
    void DecodeChunk(uint16_t type, int64_t chunkEnd);
    void WholePictureDirty();

    // ---- One decoder per chunk kind, over either chunk reader (mImageFlicReaders.h)
    template <class Reader> void DecodeChunkWith(Reader in, uint16_t type);
    template <class Reader> void DecodeColors(Reader in, int32_t shift);
    template <class Reader> void DecodeDeltaFlc(Reader in);
    template <class Reader> void DecodeDeltaFli(Reader in);
    template <class Reader> void DecodeByteRun(Reader in);
    template <class Reader> void DecodeFliCopy(Reader in);
    void DecodeBlack();

    bool oframe2Pending = false; // the header gave no second-frame offset
};
