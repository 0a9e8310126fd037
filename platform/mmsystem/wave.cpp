// Wave output over the audio backend: one device per open, its buffers queued in order, each
// marked done and posted back to the callback window once its output has played it.
#include "platform/backend/backend.h"
#include "platform/mmsystem.h"
#include "platform/mmsystem/mmsystem_private.h"
#include "platform/user.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <unordered_set>
#include <vector>

namespace pyxle::platform::mmsystem {

// Plays PCM buffers through the current audio backend and reports each one back to its owner.
// waveOutWrite scales the samples by the shared volume, hands them to the output and queues the
// header with the byte count at which it will be finished. PostFinishedWaveBuffers later compares
// those counts with what the output has played, marks the headers done and posts MM_WOM_DONE. A
// header must be prepared before it is written and must stay alive until it is marked done, since
// the queue keeps only its address.
struct Queued {
    WAVEHDR* header;
    uint64_t end; // the output's byte count once this buffer has played
};

struct WaveDevice {
    uint32_t output = 0;
    HWND window = nullptr; // CALLBACK_WINDOW's window, or null
    WAVEFORMATEX format{};
    std::deque<Queued> queued;
    // The running total that gives each Queued its end: buffers of 1000 and 500 bytes end at 1000
    // and 1500, so an output that has played 1200 has finished only the first.
    uint64_t written = 0; // bytes queued since the open
    bool paused = false;
};

State& S() {
    static State state;
    return state;
}

namespace {

constexpr uint32_t kMaxRate = 384000;
// Below this no sound is recorded, and a device buffer of such a rate would play for minutes
// (SDL's own audio thread then holds the device's close that long).
constexpr uint32_t kMinRate = 1000;
constexpr uint16_t kMaxChannels = 8;

// Asked anew on each use and not kept, so a change of backend takes effect at once.
const AudioBackend& A() {
    return CurrentAudio();
}

// The handle is the device's address. It is looked up before use, so null or a closed device's
// handle gives null.
WaveDevice* Find(HWAVEOUT handle) {
    auto* device = reinterpret_cast<WaveDevice*>(handle);
    return S().devices.count(device) ? device : nullptr;
}

HWAVEOUT HandleOf(WaveDevice* device) {
    return reinterpret_cast<HWAVEOUT>(device);
}

bool FormatPlays(const WAVEFORMATEX& f) {
    if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
    if (f.nChannels == 0 || f.nChannels > kMaxChannels) return false;
    if (f.nSamplesPerSec < kMinRate || f.nSamplesPerSec > kMaxRate) return false;
    // One sample of every channel with no padding: 16-bit stereo needs 2 * (16 / 8) = 4.
    // waveOutWrite divides by this value, and the checks above keep it from being 0.
    return f.nBlockAlign == f.nChannels * (f.wBitsPerSample / 8);
}

void Post(const WaveDevice& device, UINT message, LPARAM lParam) {
    // A device opened without CALLBACK_WINDOW has a null window and gets no messages; its owner
    // has to watch the header's WHDR_DONE flag.
    if (device.window) PostMessageA(device.window, message, WPARAM(&device), lParam);
}

void MarkDone(WaveDevice& device, const Queued& q) {
    // The flags change before the message is posted, so whoever handles it finds the header free
    // to be unprepared or written again.
    q.header->dwFlags = (q.header->dwFlags & ~DWORD(WHDR_INQUEUE)) | WHDR_DONE;
    Post(device, MM_WOM_DONE, LPARAM(q.header));
}

// The volume of channel c (left the even ones, right the odd ones) out of 0xFFFF.
uint32_t ChannelVolume(DWORD volume, uint32_t channel) {
    return channel % 2 == 0 ? LOWORD(volume) : HIWORD(volume);
}

// The samples with the machine's volume applied, for the output.
std::vector<uint8_t> WithVolume(const WAVEFORMATEX& f, const uint8_t* data, uint32_t size) {
    std::vector<uint8_t> out(data, data + size);
    DWORD volume = S().volume;
    // Only a shortcut: scaling by 0xFFFF / 0xFFFF would leave every sample unchanged.
    if (volume == kFullVolume) return out;
    uint32_t channels = f.nChannels;
    if (f.wBitsPerSample == 8) {
        for (uint32_t i = 0; i < size; i++) {
            // 8-bit samples are unsigned with silence at 128, so they are centred before scaling.
            // At volume 0x8000 a sample of 200 becomes 72, then 36, and is stored as 164.
            int32_t v = int32_t(out[i]) - 128;
            // The data starts on a frame boundary, so the byte's index modulo the channel count is
            // its channel.
            v = v * int32_t(ChannelVolume(volume, i % channels)) / 0xFFFF;
            out[i] = uint8_t(v + 128);
        }
    } else {
        for (uint32_t i = 0; i + 1 < size; i += 2) {
            // Put together low byte first, then made signed. Even -32768 * 0xFFFF still fits in 32
            // bits.
            int32_t v = int16_t(uint16_t(out[i] | out[i + 1] << 8));
            v = v * int32_t(ChannelVolume(volume, (i / 2) % channels)) / 0xFFFF;
            out[i] = uint8_t(v);
            out[i + 1] = uint8_t(uint32_t(v) >> 8);
        }
    }
    return out;
}

} // namespace

// Buffers still queued are dropped without being marked or posted. waveOutClose refuses to get
// that far with a filled queue, but ResetWaveOut does not check.
void CloseDevice(WaveDevice* device) {
    A().Close(device->output);
    S().devices.erase(device);
    delete device;
}

void PostFinishedWaveBuffers() {
    for (WaveDevice* device : S().devices) {
        if (device->queued.empty()) continue;
        uint64_t done = A().Done(device->output);
        // Ends never decrease along the queue, so the first unfinished buffer stops the search.
        while (!device->queued.empty() && device->queued.front().end <= done) {
            // Copied, because pop_front destroys the entry that MarkDone still needs.
            Queued q = device->queued.front();
            device->queued.pop_front();
            MarkDone(*device, q);
        }
    }
}

uint32_t MsUntilWaveDone() {
    uint32_t soonest = UINT32_MAX;
    for (WaveDevice* device : S().devices) {
        // A paused output makes no progress, so its buffers must not set the time to wake up.
        if (device->queued.empty() || device->paused) continue;
        uint64_t done = A().Done(device->output);
        // Clamped to 0 when the buffer has already played, as the unsigned difference would
        // otherwise wrap.
        uint64_t left = device->queued.front().end - std::min(done, device->queued.front().end);
        uint64_t perSecond = uint64_t(device->format.nSamplesPerSec) * device->format.nBlockAlign;
        // Rounded up, so that a wait does not end just before the buffer does. At 44100 Hz with
        // 4-byte frames, 1000 bytes left are 5.67 ms and give 6.
        uint64_t ms = perSecond ? (left * 1000 + perSecond - 1) / perSecond : 0;
        soonest = uint32_t(std::min<uint64_t>(soonest, ms));
    }
    return soonest;
}

} // namespace pyxle::platform::mmsystem

using namespace pyxle::platform;
using namespace pyxle::platform::mmsystem;

UINT waveOutGetNumDevs() {
    return A().DeviceCount();
}

MMRESULT waveOutGetDevCapsA(UINT_PTR deviceId, LPWAVEOUTCAPSA caps, UINT size) {
    if (!caps || size < sizeof(WAVEOUTCAPSA)) return MMSYSERR_INVALPARAM;
    if (deviceId != WAVE_MAPPER && deviceId >= A().DeviceCount()) return MMSYSERR_BADDEVICEID;
    // Reached with no devices only for WAVE_MAPPER, as any device number has already failed the
    // check above.
    if (A().DeviceCount() == 0) return MMSYSERR_NODRIVER;
    WAVEOUTCAPSA c{};
    std::snprintf(c.szPname, sizeof c.szPname, "%s",
                  deviceId == WAVE_MAPPER ? "Wave Mapper" : A().name);
    c.vDriverVersion = 0x0100;
    c.dwFormats = S().formats;
    c.wChannels = 2;
    c.dwSupport = S().support;
    *caps = c;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutOpen(LPHWAVEOUT handle, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR, DWORD flags) {
    if (!format) return MMSYSERR_INVALPARAM;
    if (deviceId != WAVE_MAPPER && deviceId >= A().DeviceCount()) return MMSYSERR_BADDEVICEID;
    if (A().DeviceCount() == 0) return MMSYSERR_NODRIVER;
    DWORD kind = flags & 0x00070000;
    if (kind != CALLBACK_NULL && kind != CALLBACK_WINDOW) return MMSYSERR_INVALFLAG;
    if (!FormatPlays(*format)) return WAVERR_BADFORMAT;
    // A query ends here, before the handle and the window are looked at, so neither has to be
    // valid for it.
    if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
    if (!handle) return MMSYSERR_INVALPARAM;
    HWND window = kind == CALLBACK_WINDOW ? reinterpret_cast<HWND>(callback) : nullptr;
    if (kind == CALLBACK_WINDOW && !IsWindow(window)) return MMSYSERR_INVALPARAM;
    AudioFormat af{format->nSamplesPerSec, format->nChannels, format->wBitsPerSample};
    uint32_t output = A().Open(af);
    // An output number of 0 means that the backend could not open one; nothing has been allocated
    // yet.
    if (!output) return MMSYSERR_ERROR;
    auto* device = new WaveDevice;
    device->output = output;
    device->window = window;
    device->format = *format;
    S().devices.insert(device);
    *handle = HandleOf(device);
    Post(*device, MM_WOM_OPEN, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle) {
    WaveDevice* device = Find(handle);
    if (!device) return MMSYSERR_INVALHANDLE;
    if (!device->queued.empty()) return WAVERR_STILLPLAYING;
    // Posted before CloseDevice, which deletes the device that holds the window and whose address
    // is the message's wParam.
    Post(*device, MM_WOM_CLOSE, 0);
    CloseDevice(device);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
    if (!Find(handle)) return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR) || !header->lpData) return MMSYSERR_INVALPARAM;
    // Nothing is locked or copied; the flag is merely what waveOutWrite demands.
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
    if (!Find(handle)) return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags &= ~DWORD(WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
    WaveDevice* device = Find(handle);
    if (!device) return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    // Whole sample frames only: a torn frame would shift every channel after it.
    uint32_t length = header->dwBufferLength - header->dwBufferLength % device->format.nBlockAlign;
    std::vector<uint8_t> samples =
        WithVolume(device->format, reinterpret_cast<const uint8_t*>(header->lpData), length);
    // On failure the header and the queue are still untouched, so the caller can try again. An
    // empty buffer skips the output but is queued all the same, with the end of the one before it,
    // and comes back in its turn.
    if (length > 0 && !A().Queue(device->output, samples.data(), length)) return MMSYSERR_NOMEM;
    header->dwFlags = (header->dwFlags & ~DWORD(WHDR_DONE)) | WHDR_INQUEUE;
    device->written += length;
    device->queued.push_back(Queued{header, device->written});
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT handle) {
    WaveDevice* device = Find(handle);
    if (!device) return MMSYSERR_INVALHANDLE;
    A().Pause(device->output, true);
    // Remembered for MsUntilWaveDone, which passes over paused devices.
    device->paused = true;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT handle) {
    WaveDevice* device = Find(handle);
    if (!device) return MMSYSERR_INVALHANDLE;
    A().Pause(device->output, false);
    device->paused = false;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT handle) {
    WaveDevice* device = Find(handle);
    if (!device) return MMSYSERR_INVALHANDLE;
    // The output is emptied first; then every header is returned in order, however much of it was
    // played. A paused device stays paused.
    A().Clear(device->output);
    while (!device->queued.empty()) {
        Queued q = device->queued.front();
        device->queued.pop_front();
        MarkDone(*device, q);
    }
    return MMSYSERR_NOERROR;
}

namespace {

// An open device or the number of the machine's one output.
bool IsDevice(HWAVEOUT handle) {
    // Small values count as device numbers, so with one output a null handle means device 0.
    return Find(handle) || (reinterpret_cast<uintptr_t>(handle) < A().DeviceCount());
}

} // namespace

MMRESULT waveOutGetVolume(HWAVEOUT handle, LPDWORD volume) {
    if (!IsDevice(handle)) return MMSYSERR_INVALHANDLE;
    if (!volume) return MMSYSERR_INVALPARAM;
    *volume = S().volume;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT handle, DWORD volume) {
    if (!IsDevice(handle)) return MMSYSERR_INVALHANDLE;
    // A device with one volume takes the low word for both channels.
    if (!(S().support & WAVECAPS_LRVOLUME)) volume = MAKELONG(LOWORD(volume), LOWORD(volume));
    // Shared by all devices, and heard only in buffers written from now on, as waveOutWrite has
    // already scaled the queued ones.
    S().volume = volume;
    return MMSYSERR_NOERROR;
}
