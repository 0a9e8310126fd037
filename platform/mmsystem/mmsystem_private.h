// What the message queue asks of wave output: finished buffers come back as MM_WOM_DONE while
// the thread looks at its queue, and an idle wait ends when the next one is due. And the
// state of wave output and of the file service, shared with their test hooks.
#pragma once

#include "platform/mmsystem.h"

#include <cstdint>
#include <unordered_set>

namespace pyxle::platform::mmsystem {

// Posts MM_WOM_DONE for every buffer that its output has finished since the last look.
void PostFinishedWaveBuffers();
// Milliseconds until the next queued buffer should have played; UINT32_MAX when none plays.
uint32_t MsUntilWaveDone();

constexpr DWORD kAllFormats = 0x0FFF; // every WAVE_FORMAT_xMxx and xSxx bit
constexpr DWORD kFullVolume = 0xFFFFFFFF;

struct WaveDevice; // an open device

struct State {
    std::unordered_set<WaveDevice*> devices;
    DWORD volume = kFullVolume;
    DWORD formats = kAllFormats;
    DWORD support = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME;
};

State& S();
// Closes the device's output and forgets the device (wave.cpp).
void CloseDevice(WaveDevice* device);

struct MmioFile; // an open file of the file service
std::unordered_set<MmioFile*>& OpenFiles();
void CloseFile(MmioFile* file); // mmio.cpp

} // namespace pyxle::platform::mmsystem
