// The headless audio backend: a recording device. Every buffer queued is recorded; a buffer
// plays only when a test says so.
#include "platform/headless/headless.h"

namespace pyxle::platform {
namespace headless {
namespace {

// Null for a number that was not opened or is already closed, which the calls below turn into a
// refusal, a 0 or a no-op.
AudioOutput* Output(uint32_t output) {
    auto it = S().outputs.find(output);
    return it == S().outputs.end() ? nullptr : &it->second;
}

uint32_t DeviceCount() {
    return S().audioDevices;
}

uint32_t Open(const AudioFormat& format) {
    State& s = S();
    // 0 is the failure answer; output numbers start at 1, so the first one cannot be mistaken for
    // it.
    if (s.audioDevices == 0) return 0;
    uint32_t id = s.nextOutput++;
    s.outputs[id] = AudioOutput{format, {}, 0, 0, false};
    return id;
}

void Close(uint32_t output) {
    S().outputs.erase(output);
}

bool Queue(uint32_t output, const uint8_t* samples, uint32_t size) {
    AudioOutput* o = Output(output);
    if (!o) return false;
    // The bytes are copied, so the record outlives both the caller's buffer and Close. The output
    // itself keeps only the size.
    S().waveWrites.push_back(RecordedWaveWrite{output, o->format.rate, o->format.channels,
                                               o->format.bits,
                                               std::vector<uint8_t>(samples, samples + size)});
    o->pending.push_back(size);
    o->queued += size;
    return true;
}

uint64_t Done(uint32_t output) {
    AudioOutput* o = Output(output);
    return o ? o->done : 0;
}

void Pause(uint32_t output, bool paused) {
    if (AudioOutput* o = Output(output)) o->paused = paused;
}

void Clear(uint32_t output) {
    if (AudioOutput* o = Output(output)) {
        o->pending.clear();
        // Dropped buffers count as done, so a caller waiting for done to reach what it queued is
        // not left waiting. With 100 and 50 bytes queued, one TestPlayWaveBuffer gives 100, and a
        // Clear then gives 150.
        o->done = o->queued;
    }
}

} // namespace
} // namespace headless

const AudioBackend kHeadlessAudio = {
    "Pyxle recording device", headless::DeviceCount, headless::Open,  headless::Close,
    headless::Queue,          headless::Done,        headless::Pause, headless::Clear,
};

} // namespace pyxle::platform
