// The WAV player: sampled sound from a RIFF "WAVE" file, or from a headerless stream that
// starts with a format record, streamed through the wave output device in a small ring of
// buffers that the device's notifications (at a hidden window of each playback) refill.
// Samples deeper than 16 bits and floats are converted to 16 bits in their buffers.
#pragma once

#include "base/bytes.h"
#include "base/mFile.h"
#include "media/mAudioWAVFormat.h"
#include "media/mImage.h"
#include "platform/kernel.h"
#include "platform/mmsystem.h"
#include "platform/user.h"

#include <cstdint>

// One buffer of the ring, in a movable global block of its own: the link, the block's handle,
// the device's header, then the samples.
struct WaveBuffer {
    WaveBuffer* nextBuffer;
    HGLOBAL bufferHandle;
    WAVEHDR waveHeader;

    uint8_t* Samples() { return reinterpret_cast<uint8_t*>(this + 1); }
};

class mAudioWAV : public virtual mFile, public virtual mImage {
public:
    static constexpr uint32_t kSoundTag = FourCC("WAVE");
    static constexpr uint32_t kDefaultBufferSize = 16384;
    static constexpr int32_t kDefaultBufferCount = 2;

    mAudioWAV();
    ~mAudioWAV() override;

    // ---- The sound interface
    int32_t OpenSound(int32_t sizeHint) override; // size of a headerless record; 0 means 16
    int32_t WriteSoundHeader(int32_t argument) override;
    int32_t SeekSound(int32_t position, int32_t origin) override;
    int32_t Play(int32_t length,
                 int32_t passes) override; // length 0: to the end; 0 passes: endless
    int32_t Pause() override;
    int32_t Stop() override;
    int32_t SetVolume(int32_t left, int32_t right) override;
    int32_t ReadSound(void* destination, int32_t count) override;
    int32_t WriteSound(const void* source, int32_t count) override;
    int32_t SelectTrack(int32_t track) override;

    // Queues the next free buffer with at most `limit` bytes (0: a full buffer); 0 when queued
    // or nothing is left, 1 when no buffer is free.
    virtual int32_t QueueNext(uint32_t limit);

    void SetBuffers(uint32_t size, int32_t count); // size in the current unit
    int32_t StartPass();
    void CloseDevice();
    void ReleaseFile();

    HWAVEOUT device;
    HWND window;
    uint32_t waveBufferSize;
    int32_t waveBufferCount;
    uint32_t remaining;
    int32_t dataStart;
    int32_t closePending;
    int32_t autoQueue;
    int32_t loops;
    uint32_t playLength;
    uint32_t startPosition;
    HGLOBAL formatBlock;
    WAVEFORMATEX* waveFormat;
    WaveBuffer* firstBuffer;
    WaveBuffer* currentBuffer;
    // 1 when the last OpenSound failed for want of memory for the format (it said so), not
    // because the stream holds no sound.
    int32_t formatOutOfMemory = 0;
    // 1 when the last OpenSound refused the open stream (and said why where there is a why to
    // say): Play and SeekSound then refuse it too, without reading or reporting it again.
    int32_t soundRefused = 0;
    // What the format read says of the samples, and the device's record where it needs one of
    // its own; its refusal, when set, keeps Play from opening a device.
    wav::Layout layout;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnBufferDone(HWAVEOUT from, WAVEHDR* header);
    template <class Reader> int32_t ReadFormat(Reader in, uint32_t size);
    int32_t ReadWaveForm();
    void FreeFormat();
    bool MakeRing(int32_t passes);
    uint32_t ReadSamples(uint8_t* destination, uint32_t n);
    void DescribeFormat();
    // Bytes of one frame of the file's samples (a sample of every channel); 0 when they do
    // not play.
    uint32_t Frame() const;

    uint32_t passQueued = 0;     // sample bytes the current pass has queued so far
    uint32_t ringBufferSize = 0; // file bytes each buffer of the current playback takes
};
