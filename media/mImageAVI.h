// The AVI reader: the RIFF "AVI " form's headers, video frames decoded through the platform's
// video compression manager into a frame bitmap of its own and drawn into the target with the
// blitters, and the chosen audio stream played through the WAV player, whose buffers the
// reader fills with the audio chunks it meets while it reads frames.
#pragma once

#include "graphics/mBitmap.h"
#include "media/AviFormat.h"
#include "media/mAudioWAV.h"
#include "media/mImageBitmap.h"
#include "platform/vfw.h"

#include <cstdint>

class mImageAVI : public mAudioWAV, public mImageBitmap {
public:
    mImageAVI();
    ~mImageAVI() override;

    // ---- mImageBitmap
    int32_t Open() override;
    int32_t WriteHeader() override;
    int32_t Draw(int32_t x, int32_t y, const RECT* clip) override;
    int32_t WriteFrame(int32_t x, int32_t y, const RECT* rect) override;
    int32_t SeekFrame(int32_t frame, int32_t origin) override;
    void MatchPalette() override;
    int32_t EnableTransparency(int32_t on) override;
    int32_t SetTransparent(int32_t index) override;
    int32_t EnableRemap(int32_t on) override;

    // ---- The sound interface of the movie's audio track
    // Chooses the audio stream of the next Open; answers `track`.
    int32_t SelectTrack(int32_t track) override;
    // The audio track from its start, fed by Draw; 0 without a readable audio track.
    int32_t Play(int32_t length, int32_t passes) override;

    int32_t moviStart;
    int32_t indexStart;
    uint8_t mainHeader[avi::kMainHeaderSize];
    uint32_t audioPriority;
    uint32_t videoPriority;
    int32_t audioStream;
    int32_t videoStream;
    uint32_t audioChunkId;
    uint16_t videoChunkId;
    HGLOBAL videoFormatBlock;
    BITMAPINFO* videoFormat;
    HIC decompressor;
    mBitmap frameBitmap;
    int32_t frameBufferSize;
    HGLOBAL frameBufferBlock;
    uint8_t* frameBuffer;
    int32_t decodedFrame;
    int32_t noDraw;
    int32_t autoKey;

private:
    uint32_t MainField(int32_t at) const { return GetU32(mainHeader + at); }
    // ---- Headers, in mImageAVI.cpp
    int32_t ReadStreams();
    int32_t OpenVideoStream(int32_t stream, const uint8_t* header, uint32_t formatSize);
    void OpenAudioStream(int32_t stream, const uint8_t* header, uint32_t formatSize);
    int32_t AllocateFrameBuffer(int64_t size);
    void CloseDecompressor();
    void FindIndex();
    // ---- Frames, in mImageAVIFrames.cpp
    int32_t DecodeFrame();
    int32_t ReadVideoChunk();
    void ApplyPaletteChange();
    void FeedAudioChunk();
    // The chunk at which decoding towards `target` starts through the index, with the stream
    // there; -1 when the index gives none (the stream is left where it stood).
    int32_t SeekKeyFrame(int32_t target);
    // The most compressed bytes a frame of this movie is given: no frame of any of the
    // machine's compressions needs more, whatever a chunk or a header claims.
    int64_t MaxFrameBytes() const;

    int64_t indexEnd = 0;       // file offset just past the index's entries
    int64_t moviEnd = 0;        // file offset just past the "movi" list
    int32_t hasAudioFormat = 0; // the chosen audio stream's format was read
    int32_t shortFrameTold = 0; // a frame shorter than its picture was reported since Open
};
