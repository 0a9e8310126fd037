// The SDL2 audio backend: each output an SDL audio device of the sound's own format, fed with
// SDL_QueueAudio. What SDL has taken from the queue counts as played; nothing runs on SDL's
// audio thread but SDL itself.
#include "platform/display.h"
#include "platform/sdl/sdl.h"

#include <cstdio>
#include <map>

namespace pyxle::platform {
namespace sdl {
namespace {

struct Output {
    SDL_AudioDeviceID device = 0;
    uint64_t queued = 0;         // bytes queued since the open
    uint32_t bufferBytes = 0;    // what the device takes from the queue at a time
    uint32_t bufferMs = 0;       // and how long that plays
    uint64_t bytesPerSecond = 0; // of the sound as queued
    uint32_t drainedAt = 0;      // SDL_GetTicks when the queue was first seen empty; 0 while not
};

struct AudioState {
    bool tried = false;
    bool up = false;
    std::map<uint32_t, Output> outputs;
};

AudioState& A() {
    static AudioState state;
    return state;
}

// The audio subsystem, brought up at the first question about sound.
bool AudioUp() {
    AudioState& a = A();
    if (!a.tried) {
        a.tried = true;
        // SDL's own SIGINT and SIGTERM handlers only make a quit event. Sound without the
        // display (pyxle-media play) has nothing to take it, so the signals keep their usual
        // effect and end the program; with the display, the backend's handlers take them.
        bool display = SDL_WasInit(SDL_INIT_VIDEO) != 0;
        if (!display) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        a.up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!display) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, nullptr);
    }
    return a.up;
}

Output* Find(uint32_t output) {
    auto it = A().outputs.find(output);
    return it == A().outputs.end() ? nullptr : &it->second;
}

// Drivers that only have a default output (disk, dummy) list no devices by name.
uint32_t DeviceCount() {
    return AudioUp() ? 1 : 0;
}

uint32_t Open(const AudioFormat& format) {
    if (!AudioUp()) return 0;
    SDL_AudioSpec want{};
    want.freq = int(format.rate);
    want.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = uint8_t(format.channels);
    want.samples = 1024;
    want.callback = nullptr; // fed with SDL_QueueAudio
    // SDL converts to what the hardware takes.
    SDL_AudioSpec have{};
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) return 0;
    SDL_PauseAudioDevice(device, 0);
    uint32_t ms = have.freq > 0 ? uint32_t(uint64_t(have.samples) * 1000 / uint32_t(have.freq)) : 0;
    uint64_t perSecond = uint64_t(format.rate) * format.channels * (format.bits / 8);
    A().outputs[device] = Output{device, 0, have.size, ms + 1, perSecond, 0};
    return device;
}

void Close(uint32_t output) {
    if (!Find(output)) return;
    SDL_CloseAudioDevice(output);
    A().outputs.erase(output);
}

bool Queue(uint32_t output, const uint8_t* samples, uint32_t size) {
    Output* o = Find(output);
    if (!o || SDL_QueueAudio(o->device, samples, size) != 0) return false;
    o->queued += size;
    return true;
}

uint64_t Done(uint32_t output) {
    Output* o = Find(output);
    if (!o) return 0;
    uint64_t waiting = SDL_GetQueuedAudioSize(o->device);
    if (waiting > 0) {
        o->drainedAt = 0;
        return o->queued - std::min(waiting, o->queued);
    }
    // The queue is empty, but the device plays the last bytes it took for a while yet: at
    // most a buffer's time, and no longer than all that was queued takes (a buffer of a sound
    // of a few frames a second would otherwise play for minutes).
    uint32_t now = std::max<uint32_t>(SDL_GetTicks(), 1);
    if (o->drainedAt == 0) o->drainedAt = now;
    uint64_t queuedMs = o->bytesPerSecond ? o->queued * 1000 / o->bytesPerSecond + 1 : 0;
    if (now - o->drainedAt >= std::min<uint64_t>(o->bufferMs, queuedMs)) return o->queued;
    return o->queued - std::min<uint64_t>(o->bufferBytes, o->queued);
}

void Pause(uint32_t output, bool paused) {
    if (Find(output)) SDL_PauseAudioDevice(output, paused ? 1 : 0);
}

void Clear(uint32_t output) {
    if (Output* o = Find(output)) {
        SDL_ClearQueuedAudio(output);
        o->drainedAt = 1; // nothing more to play out
    }
}

} // namespace
} // namespace sdl

const AudioBackend kSdlAudio = {
    "SDL audio", sdl::DeviceCount, sdl::Open,  sdl::Close,
    sdl::Queue,  sdl::Done,        sdl::Pause, sdl::Clear,
};

void UseSoundOutput() {
    SelectAudio(kSdlAudio);
}

} // namespace pyxle::platform
