// The media source's records, its unit conversions and the base sound interface.
#include "media/mImage.h"

// Both pointers aim at the object's own records. The nonzero rate, width and channel count keep
// the divisions below from answering 0 before a real format is read.
mImage::mImage() : state(&mediaState), format(&mediaFormat), mediaState{}, mediaFormat{} {
    state->track = -1;
    format->rate = 1;
    format->bitsPerValue = 8;
    format->channels = 1;
}

mImage::~mImage() = default;

int32_t mImage::OpenSound(int32_t) {
    return 0;
}
int32_t mImage::WriteSoundHeader(int32_t) {
    return 0;
}
int32_t mImage::SeekSound(int32_t, int32_t) {
    return 0;
}
int32_t mImage::Play(int32_t, int32_t) {
    return 0;
}
int32_t mImage::Pause() {
    return 0;
}
int32_t mImage::Stop() {
    return 0;
}
int32_t mImage::SetVolume(int32_t, int32_t) {
    return 0;
}
int32_t mImage::ReadSound(void*, int32_t) {
    return 0;
}
int32_t mImage::WriteSound(const void*, int32_t) {
    return 1;
}

// Only the upper bound is tested: with trackCount 0, a request for track 0 leaves the -1 from
// construction in place and returns it.
int32_t mImage::SelectTrack(int32_t track) {
    if (track < state->trackCount) state->track = track;
    return state->track;
}

int32_t mImage::SetUnitMode(int32_t mode) {
    state->unitMode = mode;
    return mode;
}

// Rounds up to a whole unit before multiplying by the channels, so a stereo pair is never split:
// 10 ms at rate 22050 gives 221 units, 442 values.
uint32_t mImage::TimeToValues(uint32_t ms, uint32_t seconds, uint32_t minutes) {
    uint32_t total = ms + 1000u * seconds + 60000u * minutes;
    return (total * format->rate + 999u) / 1000u * format->channels;
}

uint32_t mImage::TimeToBytes(uint32_t ms, uint32_t seconds, uint32_t minutes) {
    return ValuesToBytes(TimeToValues(ms, seconds, minutes));
}

// Rounds down, so those 442 values come back as 10 ms.
uint32_t mImage::ValuesToMs(uint32_t values) {
    if (format->rate == 0 || format->channels == 0) return 0;
    return values * 1000u / format->rate / format->channels;
}

uint32_t mImage::ValuesToBytes(uint32_t values) {
    return (values * format->bitsPerValue + 7u) / 8u;
}

uint32_t mImage::BytesToMs(uint32_t bytes) {
    return ValuesToMs(BytesToValues(bytes));
}

// A partial value counts as a whole one: 3 bytes at 16 bits give 2 values.
uint32_t mImage::BytesToValues(uint32_t bytes) {
    if (format->bitsPerValue == 0) return 0;
    return (bytes * 8u + format->bitsPerValue - 1u) / format->bitsPerValue;
}

// Modes other than 0 and 1 pass the count through unchanged as bytes.
uint32_t mImage::UnitsToBytes(uint32_t count) {
    if (state->unitMode == 0) return TimeToBytes(count, 0, 0);
    if (state->unitMode == 1) return ValuesToBytes(count);
    return count;
}

uint32_t mImage::BytesToUnits(uint32_t bytes) {
    if (state->unitMode == 0) return BytesToMs(bytes);
    if (state->unitMode == 1) return BytesToValues(bytes);
    return bytes;
}
