// The WAV player: construction, the format, playing in passes through the buffer ring.
#include "media/mAudioWAV.h"

#include "base/CheckedReader.h"
#include "base/GlobalBlock.h"
#include "platform/gdi.h"

#include <algorithm>
#include <cstring>

namespace {

// Plays wave samples through waveOut by passing a ring of buffers round between the stream and the
// device. OpenSound reads the format and finds the samples; Play then creates a window, the device
// and the ring, and StartPass queues the first buffers. After that MM_WOM_DONE messages drive
// playback: OnBufferDone refills the ring through QueueNext, or calls CloseDevice once the last
// buffer has played. The thread that called Play must therefore keep dispatching messages.
// `remaining` counts the bytes of the pass still to be queued, while state->bytePosition moves
// only when a buffer comes back.
constexpr char kWindowClass[] = "mAudio";
constexpr uint32_t kFormatFields = 16;   // a format record up to wBitsPerSample
constexpr uint32_t kFormatWithSize = 18; // ... and cbSize

// The device formats in the order they are tried; the last one the device has wins.
struct DeviceFormat {
    DWORD bit;
    int32_t rate, bits, channels;
};
// Depth outranks rate, and rate outranks channels: a device whose last matching entries are 4S08
// and 1M16 is recorded as 11025 Hz, 16 bits, mono.
constexpr DeviceFormat kDeviceFormats[] = {
    {WAVE_FORMAT_1M08, 11025, 8, 1},  {WAVE_FORMAT_1S08, 11025, 8, 2},
    {WAVE_FORMAT_2M08, 22050, 8, 1},  {WAVE_FORMAT_2S08, 22050, 8, 2},
    {WAVE_FORMAT_4M08, 44100, 8, 1},  {WAVE_FORMAT_4S08, 44100, 8, 2},
    {WAVE_FORMAT_1M16, 11025, 16, 1}, {WAVE_FORMAT_1S16, 11025, 16, 2},
    {WAVE_FORMAT_2M16, 22050, 16, 1}, {WAVE_FORMAT_2S16, 22050, 16, 2},
    {WAVE_FORMAT_4M16, 44100, 16, 1}, {WAVE_FORMAT_4S16, 44100, 16, 2},
};

// The device argument of the volume functions: the device number, 0 for the mapper.
HWAVEOUT VolumeDevice(int32_t deviceId) {
    // The constructor stores WAVE_MAPPER in a signed field as -1; the cast back to UINT makes the
    // comparison hold.
    UINT id = UINT(deviceId) == WAVE_MAPPER ? 0 : UINT(deviceId);
    return reinterpret_cast<HWAVEOUT>(uintptr_t(id));
}

} // namespace

mAudioWAV::mAudioWAV()
    : device(nullptr), window(nullptr), waveBufferSize(kDefaultBufferSize),
      waveBufferCount(kDefaultBufferCount), remaining(0), dataStart(0), closePending(0),
      autoQueue(1), loops(0), playLength(0), startPosition(0), formatBlock(nullptr),
      waveFormat(nullptr), firstBuffer(nullptr), currentBuffer(nullptr) {
    MediaState& s = *state;
    s.trackCount = 1;
    s.track = 0;
    s.deviceCount = int32_t(waveOutGetNumDevs());
    // Leaves before soundTag is set; Play compares that tag before doing anything else.
    if (s.deviceCount == 0) return;
    s.soundTag = kSoundTag;
    s.deviceId = int32_t(WAVE_MAPPER);
    WAVEOUTCAPSA caps{};
    if (waveOutGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps) != MMSYSERR_NOERROR) {
        s.deviceId = 0;
        caps = WAVEOUTCAPSA{};
        waveOutGetDevCapsA(0, &caps, sizeof caps);
    }
    for (const DeviceFormat& f : kDeviceFormats) {
        if (!(caps.dwFormats & f.bit)) continue;
        s.deviceRate = f.rate;
        s.deviceBits = f.bits;
        s.deviceChannels = f.channels;
    }
    s.volumeCaps = ((caps.dwSupport & WAVECAPS_VOLUME) ? 1u : 0u) |
                   ((caps.dwSupport & WAVECAPS_LRVOLUME) ? 2u : 0u);
    if (s.volumeCaps & 1) {
        DWORD v = 0;
        waveOutGetVolume(VolumeDevice(s.deviceId), &v);
        s.volumeLeft = LOWORD(v);
        // With one common level only the low word counts, so it stands for both sides.
        s.volumeRight = (s.volumeCaps & 2) ? HIWORD(v) : LOWORD(v);
    }
}

// Stop comes first because ReleaseFile only sets closePending while a sound plays.
mAudioWAV::~mAudioWAV() {
    if (state->playing) Stop();
    ReleaseFile();
}

// ---- The format

void mAudioWAV::FreeFormat() {
    FreeLockedBlock(&formatBlock);
    waveFormat = nullptr;
    layout = wav::Layout{};
}

void mAudioWAV::DescribeFormat() {
    const uint8_t* extra =
        waveFormat->cbSize > 0 ? reinterpret_cast<const uint8_t*>(waveFormat + 1) : nullptr;
    layout = wav::Describe(*waveFormat, extra);
}

uint32_t mAudioWAV::Frame() const {
    return waveFormat && layout.Plays() ? waveFormat->nBlockAlign : 0;
}

// Reads a format record of `size` bytes into a new formatBlock: the fields, then as many of
// the extra bytes that cbSize announces as the record holds. 1 read; 0 too short or nothing
// that could play (reported), or no memory.
template <class Reader> int32_t mAudioWAV::ReadFormat(Reader in, uint32_t size) {
    if (size < kFormatFields || !in.Take(int32_t(kFormatFields))) {
        ReportError(kClassAudioWAV, kErrFileType, info->name);
        return 0;
    }
    WAVEFORMATEX f{};
    f.wFormatTag = in.Word();
    f.nChannels = in.Word();
    f.nSamplesPerSec = in.Dword();
    f.nAvgBytesPerSec = in.Dword();
    f.nBlockAlign = in.Word();
    f.wBitsPerSample = in.Word();
    if (size >= kFormatWithSize && in.Take(2)) f.cbSize = in.Word();
    uint32_t extra =
        std::min<uint32_t>(f.cbSize, size >= kFormatWithSize ? size - kFormatWithSize : 0);
    formatBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(WAVEFORMATEX) + extra);
    if (!formatBlock) {
        formatOutOfMemory = 1;
        ReportError(kClassAudioWAV, kErrOutOfMemory, info->name);
        return 0;
    }
    waveFormat = static_cast<WAVEFORMATEX*>(GlobalLock(formatBlock));
    auto* extraBytes = reinterpret_cast<uint8_t*>(waveFormat + 1);
    if (extra > 0 && !in.CopyTo(extraBytes, int32_t(extra))) extra = 0;
    f.cbSize = WORD(extra);
    *waveFormat = f;
    // No unit conversion may divide by zero. A compressed sound may state no bits per sample:
    // it is read all the same, so that its owner can say what it is, and counted in bytes.
    bool compressed = f.wFormatTag != wav::kTagPcm && f.wFormatTag != wav::kTagFloat &&
                      f.wFormatTag != wav::kTagExtensible;
    if (f.nChannels == 0 || (f.wBitsPerSample == 0 && !compressed) || f.nSamplesPerSec == 0) {
        FreeFormat();
        ReportError(kClassAudioWAV, kErrFileType, info->name);
        return 0;
    }
    format->rate = f.nSamplesPerSec;
    format->channels = f.nChannels;
    format->bitsPerValue = f.wBitsPerSample != 0 ? f.wBitsPerSample : 8;
    DescribeFormat();
    return 1;
}

// The format and the samples of the RIFF "WAVE" form that the stream has just entered.
int32_t mAudioWAV::ReadWaveForm() {
    if (!FindChunk(FourCC("fmt "))) return 0;
    // The record and its extra bytes fit in 18 + 65535 bytes, whatever the chunk claims.
    uint32_t size = std::min<uint32_t>(chunkSize, kFormatWithSize + 0xFFFF);
    uint32_t fmtEnd = chunkEnd;
    if (!ReadFormat(StreamReader(this, Offset() + size), size)) return 0;
    SkipTo(fmtEnd);
    if (!FindChunk(FourCC("data"))) {
        FreeFormat();
        return 0;
    }
    dataStart = int32_t(Offset());
    int64_t length = chunkSize;
    // A size past the end of the file plays what the file holds.
    if (!info->inMemory) length = std::clamp<int64_t>(int64_t(info->size) - dataStart, 0, length);
    format->lengthBytes = int32_t(uint32_t(length));
    format->lengthValues = BytesToValues(uint32_t(length));
    format->lengthMs = ValuesToMs(format->lengthValues);
    return 1;
}

int32_t mAudioWAV::OpenSound(int32_t sizeHint) {
    formatOutOfMemory = 0;
    soundRefused = 0;
    if (!info->isOpen) return 0;
    FreeFormat();
    int64_t start = Offset();
    if (OpenRiff(FourCC("WAVE"))) {
        if (!ReadWaveForm()) {
            // Back to the form: read again, it is refused again, never taken for a headerless
            // stream that starts somewhere inside it.
            Seek(int32_t(start), 0);
            soundRefused = formatOutOfMemory ? 0 : 1;
            return 0;
        }
    } else {
        uint32_t size = sizeHint > 0 ? uint32_t(sizeHint) : kFormatFields;
        int64_t end = Offset() + size;
        if (!ReadFormat(StreamReader(this, end), size)) {
            soundRefused = formatOutOfMemory ? 0 : 1;
            return 0;
        }
        SkipTo(end);
        format->lengthBytes = -1;
        format->lengthValues = 0;
        format->lengthMs = 0;
        dataStart = 0;
    }
    state->bytePosition = 0;
    return 1;
}

int32_t mAudioWAV::WriteSoundHeader(int32_t) {
    ReportError(kClassAudioWAV, kErrNotImplemented, "WriteSoundHeader()");
    return 0;
}

// ---- Playing

// waveBufferCount buffers, fewer for a sound played once that fits in fewer. A repeated sound
// keeps them all, so that the next pass is queued while the last one plays.
bool mAudioWAV::MakeRing(int32_t passes) {
    int32_t count = std::max(waveBufferCount, 1);
    uint64_t total = passes == 1 ? playLength : UINT64_MAX;
    uint32_t size = ringBufferSize;
    WaveBuffer* last = nullptr;
    for (int32_t i = 1; i <= count; i++) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, sizeof(WaveBuffer) + size);
        if (!block) return false;
        auto* b = static_cast<WaveBuffer*>(GlobalLock(block));
        b->bufferHandle = block;
        b->waveHeader = WAVEHDR{};
        b->waveHeader.lpData = reinterpret_cast<LPSTR>(b->Samples());
        b->waveHeader.dwBufferLength = size;
        b->waveHeader.dwUser = reinterpret_cast<DWORD_PTR>(this);
        b->waveHeader.dwFlags = WHDR_DONE;
        if (last)
            last->nextBuffer = b;
        else
            firstBuffer = currentBuffer = b;
        b->nextBuffer = firstBuffer; // the ring is closed at every step
        last = b;
        if (uint64_t(i) * size >= total) break;
    }
    return true;
}

int32_t mAudioWAV::Play(int32_t length, int32_t passes) {
    MediaState& s = *state;
    if (s.soundTag != kSoundTag) return 0;
    if (s.playing) {
        if (!s.paused) return 0;
        waveOutRestart(device);
        s.paused = 0;
        return 1;
    }
    if (!waveFormat && (soundRefused || !OpenSound(0))) return 0;
    if (!layout.Plays()) return 0; // what the device could not play either
    // Buffers hold whole frames: a frame torn at a buffer's end would shift every channel
    // after it, and a sound that ends inside a frame ends with the last whole one.
    uint32_t frame = Frame();
    uint32_t start = frame ? s.bytePosition - s.bytePosition % frame : s.bytePosition;
    playLength = length == 0 ? uint32_t(format->lengthBytes) : UnitsToBytes(uint32_t(length));
    playLength = std::min(playLength, uint32_t(format->lengthBytes) - start);
    if (frame) playLength -= playLength % frame;
    if (playLength == 0) return 0; // nothing to play: no buffer would ever come back
    ringBufferSize =
        frame ? std::max(waveBufferSize - waveBufferSize % frame, frame) : waveBufferSize;

    WNDCLASSA wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = gWindowInstance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);
    window = CreateWindowExA(0, kWindowClass, "", WS_DISABLED, 0, 0, 0, 0, nullptr, nullptr,
                             gWindowInstance, nullptr);
    if (!window) {
        ReportError(kClassAudioWAV, kErrBadProgInst, nullptr);
        UnregisterClassA(kWindowClass, gWindowInstance);
        return 0;
    }
    const WAVEFORMATEX* opened = layout.OwnDeviceRecord() ? &layout.device : waveFormat;
    if (waveOutOpen(&device, UINT(s.deviceId), opened, reinterpret_cast<DWORD_PTR>(window), 0,
                    CALLBACK_WINDOW) != MMSYSERR_NOERROR) {
        device = nullptr;
        DestroyWindow(window);
        window = nullptr;
        UnregisterClassA(kWindowClass, gWindowInstance);
        return 0;
    }
    if (!MakeRing(passes)) {
        CloseDevice();
        return 0;
    }
    loops = passes;
    startPosition = start;
    StartPass();
    return 1;
}

int32_t mAudioWAV::StartPass() {
    remaining = playLength;
    passQueued = 0;
    state->bytePosition = startPosition;
    if (dataStart != 0) {
        int64_t at = std::min<int64_t>(int64_t(dataStart) + startPosition, INT32_MAX);
        if (Offset() != at) Seek(int32_t(at), 0);
    } else if (startPosition != 0) {
        Seek(int32_t(std::min<uint32_t>(startPosition, INT32_MAX)), 1);
    }
    // Two buffers go out so that the second is waiting when the first ends; OnBufferDone then
    // queues another for each one returned. With other autoQueue values nothing is queued here.
    if (autoQueue == 1) {
        QueueNext(0);
        QueueNext(0);
    }
    state->playing = 1;
    return 1;
}

// Reads n bytes of samples; a file stream reads them straight into `destination`.
uint32_t mAudioWAV::ReadSamples(uint8_t* destination, uint32_t n) {
    if (n == 0 || !info->isOpen) return 0;
    if (info->inMemory) return uint32_t(std::max(Read(destination, int32_t(n)), 0));
    // The ring buffer itself becomes the stream's buffer, so Refill loads it without a second
    // copy. Advancing `cur` afterwards marks the bytes as consumed and keeps Offset right.
    UseBuffer(destination, int32_t(n), 0);
    Refill(nullptr);
    uint32_t got = uint32_t(std::clamp<int64_t>(info->endRead - info->cur, 0, n));
    info->cur += got;
    info->position = int32_t(Offset());
    return got;
}

int32_t mAudioWAV::QueueNext(uint32_t limit) {
    if (remaining == 0 || !currentBuffer) return 0;
    WaveBuffer* next = currentBuffer->nextBuffer;
    if (!(next->waveHeader.dwFlags & WHDR_DONE)) return 1;
    currentBuffer = next;
    uint32_t n = limit != 0 && limit <= ringBufferSize ? limit : ringBufferSize;
    n = std::min(n, remaining);
    uint32_t frame = Frame();
    if (frame) n -= n % frame;
    remaining -= n;
    WAVEHDR& h = next->waveHeader;
    uint32_t got = ReadSamples(next->Samples(), n);
    if (got < n) remaining = 0; // the stream has ended: so has the pass
    if (frame) got -= got % frame;
    passQueued += got;
    h.dwBufferLength = wav::ConvertSamples(layout.conversion, next->Samples(), got);
    h.dwFlags = 0;
    waveOutPrepareHeader(device, &h, sizeof h);
    if (waveOutWrite(device, &h, sizeof h) != MMSYSERR_NOERROR) h.dwFlags |= WHDR_DONE;
    if (remaining == 0) {
        loops -= 1;
        // A pass that found no samples at all is not repeated: it would never end.
        if (loops != 0 && passQueued > 0) {
            if (loops < 0) loops = 0;
            StartPass();
        }
    }
    return 0;
}

LRESULT CALLBACK mAudioWAV::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != MM_WOM_DONE || lParam == 0) return DefWindowProcA(hwnd, message, wParam, lParam);
    auto* header = reinterpret_cast<WAVEHDR*>(lParam);
    auto from = reinterpret_cast<HWAVEOUT>(wParam);
    // Must precede OnBufferDone, which may refill this header or free the whole ring; nothing may
    // touch `header` after that call.
    waveOutUnprepareHeader(from, header, sizeof *header);
    reinterpret_cast<mAudioWAV*>(header->dwUser)->OnBufferDone(from, header);
    return 0;
}

void mAudioWAV::OnBufferDone(HWAVEOUT from, WAVEHDR* header) {
    if (from != device) { // a device this player no longer uses
        CloseDevice();
        return;
    }
    uint32_t played = header->dwBufferLength;
    // Converted buffers hold whole frames of 16-bit samples; the position counts file bytes.
    if (layout.conversion != wav::Conversion::None)
        played = played / layout.device.nBlockAlign * Frame();
    state->bytePosition += played;
    if (remaining == 0 && currentBuffer && header == &currentBuffer->waveHeader) {
        CloseDevice(); // the last buffer queued has played
        return;
    }
    if (autoQueue == 1) QueueNext(0);
}

// Also undoes a Play that failed halfway, so each resource is tested before it is released.
void mAudioWAV::CloseDevice() {
    if (device) {
        // Buffers still queued come back first: the ring is freed below.
        waveOutReset(device);
        waveOutClose(device);
    }
    device = nullptr;
    // Destroying the window also discards its waiting MM_WOM_DONE messages, whose headers lie in
    // the ring freed next.
    if (window) DestroyWindow(window);
    window = nullptr;
    UnregisterClassA(kWindowClass, gWindowInstance);
    if (WaveBuffer* b = firstBuffer) {
        do {
            WaveBuffer* next = b->nextBuffer;
            // The handle is stored inside the block it names, so it and the link are copied out
            // before the block goes.
            HGLOBAL block = b->bufferHandle;
            FreeLockedBlock(&block);
            b = next;
        } while (b != firstBuffer);
    }
    firstBuffer = currentBuffer = nullptr;
    // The stream may still be using a ring buffer that has just been freed.
    UseBuffer(nullptr, 0, 0);
    state->playing = 0;
    state->paused = 0;
    state->bytePosition = 0;
    if (closePending) {
        // Cleared first, and with `playing` already 0, so ReleaseFile now closes the file instead
        // of deferring again.
        closePending = 0;
        ReleaseFile();
    }
}

int32_t mAudioWAV::Pause() {
    if (!state->playing) return 0;
    if (state->paused) return 1;
    if (waveOutPause(device) != MMSYSERR_NOERROR) return 0;
    state->paused = 1;
    return 1;
}

// CloseDevice sets the position to 0, so the next Play starts at the beginning unless SeekSound
// moves it. Succeeds when nothing is playing too.
int32_t mAudioWAV::Stop() {
    if (state->playing) {
        waveOutReset(device);
        CloseDevice();
    }
    return 1;
}

int32_t mAudioWAV::SetVolume(int32_t left, int32_t right) {
    MediaState& s = *state;
    if (s.deviceCount == 0 || !(s.volumeCaps & 1)) return 0;
    uint32_t l = uint16_t(left), r = uint16_t(right);
    // Left goes in the low word, right in the high one. A device with one level gets the mean:
    // 0x4000 and 0x8000 give 0x6000.
    DWORD v = (s.volumeCaps & 2) ? r << 16 | l : (uint32_t(left) + uint32_t(right)) / 2;
    HWAVEOUT d = VolumeDevice(s.deviceId);
    waveOutSetVolume(d, v);
    DWORD back = 0;
    // Read back because the device may round the level to a step it supports.
    waveOutGetVolume(d, &back);
    s.volumeLeft = LOWORD(back);
    s.volumeRight = (s.volumeCaps & 2) ? HIWORD(back) : s.volumeLeft;
    return 1;
}

int32_t mAudioWAV::SeekSound(int32_t position, int32_t origin) {
    MediaState& s = *state;
    if (s.playing) return 0;
    if (!waveFormat && (soundRefused || !OpenSound(0))) return 0;
    uint32_t b = UnitsToBytes(uint32_t(position));
    if (origin == 0)
        s.bytePosition = b;
    else if (origin == 1)
        s.bytePosition += b;
    else if (origin == 2)
        s.bytePosition = uint32_t(format->lengthBytes) - b;
    return int32_t(BytesToUnits(s.bytePosition));
}

int32_t mAudioWAV::ReadSound(void* destination, int32_t count) {
    int32_t b = int32_t(UnitsToBytes(uint32_t(count)));
    Read(destination, b);
    return b;
}

int32_t mAudioWAV::WriteSound(const void* source, int32_t count) {
    int32_t b = int32_t(UnitsToBytes(uint32_t(count)));
    Write(source, b);
    return b;
}

int32_t mAudioWAV::SelectTrack(int32_t) {
    state->bytePosition = 0;
    return 0;
}

void mAudioWAV::SetBuffers(uint32_t size, int32_t count) {
    // A multiple of 4, and never empty: an empty buffer would never move the sound on.
    waveBufferSize = std::max<uint32_t>((UnitsToBytes(size) + 3) & ~3u, 4);
    waveBufferCount = count;
}

void mAudioWAV::ReleaseFile() {
    if (state->paused) Stop();
    if (state->playing) {
        closePending = 1;
        return;
    }
    FreeFormat();
    soundRefused = 0;
    if (info->isOpen) Close();
}
