// The engine's media source: a format with a length and a position measured in milliseconds,
// sample values or bytes, with conversions between the three units and a sound interface
// whose base versions do nothing.
#pragma once

#include "base/mObject.h"

#include <cstdint>

// Fourteen words, zero at construction. trackCount, unitMode and track are the base's; the
// others are the player's (the WAV player keeps its playing state there).
struct MediaState {
    uint32_t soundTag;
    int32_t deviceCount;
    int32_t deviceId;
    int32_t deviceRate;
    int32_t deviceBits;
    int32_t deviceChannels;
    int32_t trackCount; // tracks that SelectTrack may choose from
    uint16_t volumeLeft;
    uint16_t volumeRight;
    int32_t unitMode; // of positions and counts: 0 milliseconds, 1 sample values, else bytes
    uint32_t volumeCaps;
    int32_t track; // chosen by SelectTrack; -1 at construction
    uint32_t bytePosition;
    int32_t playing;
    int32_t paused;
};
static_assert(sizeof(MediaState) == 14 * 4);

struct MediaFormat {
    uint32_t rate;         // units per second
    uint32_t bitsPerValue; // bits per sample value
    uint32_t channels;     // values per unit
    uint32_t lengthValues;
    int32_t lengthBytes; // -1 when unknown
    uint32_t lengthMs;
};

class mImage : public virtual mObject {
public:
    mImage();
    virtual ~mImage();

    // ---- Sound interface: the base versions do nothing.
    virtual int32_t OpenSound(int32_t sizeHint);
    virtual int32_t WriteSoundHeader(int32_t argument);
    virtual int32_t SeekSound(int32_t position, int32_t origin); // 0 start, 1 current, 2 end
    virtual int32_t Play(int32_t first, int32_t second);
    virtual int32_t Pause();
    virtual int32_t Stop();
    virtual int32_t SetVolume(int32_t left, int32_t right);
    virtual int32_t ReadSound(void* destination, int32_t count);
    virtual int32_t WriteSound(const void* source, int32_t count);
    // n when n < trackCount (then chosen), else the track already chosen.
    virtual int32_t SelectTrack(int32_t track);
    virtual int32_t SetUnitMode(int32_t mode);

    // ---- Unit conversions, unsigned 32-bit; each composite one goes through the table.
    // A zero rate, channel count or value width makes its divisions answer 0.
    virtual uint32_t TimeToValues(uint32_t ms, uint32_t seconds, uint32_t minutes);
    virtual uint32_t TimeToBytes(uint32_t ms, uint32_t seconds, uint32_t minutes);
    virtual uint32_t ValuesToMs(uint32_t values);
    virtual uint32_t ValuesToBytes(uint32_t values);
    virtual uint32_t BytesToMs(uint32_t bytes);
    virtual uint32_t BytesToValues(uint32_t bytes);
    virtual uint32_t UnitsToBytes(uint32_t count); // count in the current unit
    virtual uint32_t BytesToUnits(uint32_t bytes);

    MediaState* state;
    MediaFormat* format;
    MediaState mediaState;
    MediaFormat mediaFormat;
};
