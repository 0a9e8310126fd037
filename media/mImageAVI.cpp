// The AVI reader's life: construction, the headers (main header, stream lists, the chosen
// streams, the frame bitmap, the decompressor, the palette, the index), the options it passes
// on to the frame bitmap, and destruction.
#include "media/mImageAVI.h"

#include "base/CheckedReader.h"
#include "base/GlobalBlock.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kNoSound = FourCC("NONE");
constexpr uint32_t kSelectedPriority = 99;
constexpr uint32_t kMrle = FourCC("MRLE");
constexpr uint32_t kRle = FourCC("RLE ");

// Frame bitmaps above this many bytes are not made: no movie comes near it, and a damaged
// header could otherwise ask for gigabytes.
constexpr int64_t kMaxFrameBitmapBytes = int64_t(1) << 26;

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

} // namespace

mImageAVI::mImageAVI()
    : moviStart(0), indexStart(0), mainHeader{}, audioPriority(0), videoPriority(0), audioStream(0),
      videoStream(0), audioChunkId(avi::ChunkId(0, avi::kAudioData)),
      videoChunkId(avi::StreamPrefix(0)), videoFormatBlock(nullptr), videoFormat(nullptr),
      decompressor(nullptr), frameBufferSize(0), frameBufferBlock(nullptr), frameBuffer(nullptr),
      decodedFrame(-1), noDraw(0), autoKey(1) {
    autoQueue = 0; // the reader fills the wave buffers itself, from the movie's audio chunks
    frameInfo->current = 0;
    frameInfo->transparent = 0;
}

mImageAVI::~mImageAVI() {
    FreeLockedBlock(&videoFormatBlock);
    videoFormat = nullptr;
    FreeLockedBlock(&frameBufferBlock);
    frameBuffer = nullptr;
    CloseDecompressor();
    if (target) target->useCount--;
    target = nullptr;
    targetInfo = nullptr;
    if (useCount != 0) {
        ReportWarning(kClassImageAVI, kErrStillInUse, nullptr);
        useCount = 0;
    }
    frameInfo->palette = nullptr;
    // frameBitmap goes with the members, then the WAV player stops the sound and closes.
}

void mImageAVI::CloseDecompressor() {
    if (!decompressor) return;
    ICSendMessage(decompressor, ICM_DECOMPRESS_END, 0, 0);
    ICClose(decompressor);
    decompressor = nullptr;
}

int32_t mImageAVI::Open() {
    if (!info->isOpen) return 0;
    if (!OpenRiff(avi::kForm) || !DescendList(avi::kHeaderList) || !FindChunk(avi::kMainHeader))
        return 0;
    std::memset(mainHeader, 0, sizeof mainHeader);
    int64_t mainEnd = Offset() + std::min<uint32_t>(chunkSize, avi::kMainHeaderSize);
    StreamReader(this, mainEnd).CopyTo(mainHeader, int32_t(mainEnd - Offset()));

    ImageInfo& file = *imageInfo;
    FrameInfo& f = *frameInfo;
    file.frames = int32_t(std::min<uint32_t>(MainField(avi::kTotalFramesAt), INT32_MAX));
    file.imageWidth = f.width = int32_t(MainField(avi::kWidthAt));
    file.imageHeight = f.height = int32_t(MainField(avi::kHeightAt));
    file.dataSize = int32_t(chunkEnds[0]);
    file.reserved = 0;
    f.delayMs = int32_t(MainField(avi::kMicroSecPerFrameAt) / 1000);
    f.current = 0;
    f.transparentIndex = 0;
    f.dirtyLeft = f.dirtyTop = 0;
    f.dirtyRight = f.width;
    f.dirtyBottom = f.height;
    state->trackCount = 0;
    hasAudioFormat = 0;
    shortFrameTold = 0;
    decodedFrame = -1;
    SkipChunk();

    if (!ReadStreams()) return 0;
    Ascend(); // leave "hdrl"
    if (state->trackCount == 0) state->soundTag = kNoSound;

    if (!DescendList(avi::kMovieList)) return 0;
    moviStart = int32_t(Offset());
    moviEnd = chunkEnds[riffLevel];
    Ascend();
    file.tag = avi::kForm;
    FindIndex();
    Seek(moviStart, 0);
    return 1;
}

// Every stream list in turn; 0 when one is missing or a chosen stream cannot be used.
int32_t mImageAVI::ReadStreams() {
    uint32_t streams = MainField(avi::kStreamsAt);
    for (uint32_t i = 0; i < streams; i++) {
        if (!DescendList(avi::kStreamList) || !FindChunk(avi::kStreamHeader)) return 0;
        uint8_t header[avi::kStreamHeaderSize] = {};
        int64_t headerEnd = Offset() + std::min<uint32_t>(chunkSize, avi::kStreamHeaderSize);
        StreamReader(this, headerEnd).CopyTo(header, int32_t(headerEnd - Offset()));
        SkipChunk();
        if (!FindChunk(avi::kStreamFormat)) return 0;
        uint32_t formatSize = chunkSize;
        uint32_t type = GetU32(header + avi::kTypeAt);
        int32_t stream = int32_t(std::min<uint32_t>(i, INT32_MAX));
        if (type == avi::kVideoStream) {
            if (!OpenVideoStream(stream, header, formatSize)) return 0;
        } else if (type == avi::kAudioStream) {
            OpenAudioStream(stream, header, formatSize);
        }
        SkipChunk();
        Ascend(); // leave "strl"
    }
    return 1;
}

int32_t mImageAVI::OpenVideoStream(int32_t stream, const uint8_t* header, uint32_t formatSize) {
    uint32_t priority = GetU16(header + avi::kPriorityAt);
    if (!(videoPriority <= priority || stream == videoStream)) return 1;
    videoPriority = priority;
    videoStream = stream;
    videoChunkId = avi::StreamPrefix(stream);

    // The block always has room for a header and a whole colour table, so that decompressors
    // may read both whatever the chunk held; what the chunk lacks stays zero.
    FreeLockedBlock(&videoFormatBlock);
    videoFormat = nullptr;
    videoFormatBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, avi::kMaxVideoFormatSize);
    if (videoFormatBlock) videoFormat = static_cast<BITMAPINFO*>(GlobalLock(videoFormatBlock));
    if (!videoFormat) {
        FreeLockedBlock(&videoFormatBlock);
        ReportError(kClassImageAVI, kErrOutOfMemory, info->name);
        return 0;
    }
    int64_t formatEnd =
        Offset() + std::min<uint32_t>(formatSize, uint32_t(avi::kMaxVideoFormatSize));
    StreamReader(this, formatEnd)
        .CopyTo(reinterpret_cast<uint8_t*>(videoFormat), int32_t(formatEnd - Offset()));

    uint32_t suggested = GetU32(header + avi::kStreamSuggestedBufferSizeAt);
    frameBufferSize = 0;
    if (suggested != 0 && !AllocateFrameBuffer(suggested)) return 0;

    const FrameInfo& f = *frameInfo;
    if (f.width <= 0 || f.height <= 0 ||
        (int64_t(f.width) + 3) / 4 * 4 * f.height > kMaxFrameBitmapBytes) {
        ReportError(kClassImageAVI, kErrOutOfMemory, info->name);
        return 0;
    }
    if (!frameBitmap.Create(f.width, f.height, 8)) return 0; // reported by the bitmap
    if (frameInfo->transparent) frameBitmap.SetTransparent(int32_t(frameInfo->transparentIndex));
    if (frameInfo->remap) frameBitmap.EnableRemap(1);

    CloseDecompressor();
    uint32_t handler = GetU32(header + avi::kHandlerAt);
    if (handler == kRle) handler = kMrle;
    decompressor = ICOpen(ICTYPE_VIDEO, handler, ICMODE_FASTDECOMPRESS);
    if (!decompressor) return 0;
    BITMAPINFOHEADER* output = frameBitmap.info->header;
    if (ICSendMessage(decompressor, ICM_DECOMPRESS_BEGIN, UINT_PTR(videoFormat),
                      UINT_PTR(output)) != ICERR_OK) {
        CloseDecompressor();
        return 0;
    }
    ICSendMessage(decompressor, ICM_DECOMPRESS_GET_PALETTE, UINT_PTR(videoFormat),
                  UINT_PTR(output));
    frameBitmap.SetColors(frameBitmap.info->colors, 0, 0); // a new table: translations rebuilt
    frameInfo->palette = frameBitmap.info->colors;
    if (frameInfo->remap == 0) frameInfo->paletteChanged = 1;
    frameInfo->bitCount = frameBitmap.info->bitCount;
    frameInfo->planes = int32_t(frameBitmap.info->planes);
    return 1;
}

void mImageAVI::OpenAudioStream(int32_t stream, const uint8_t* header, uint32_t formatSize) {
    state->trackCount += 1;
    uint32_t priority = GetU16(header + avi::kPriorityAt);
    if (!(audioPriority <= priority || stream == audioStream)) return;
    audioPriority = priority;
    audioStream = stream;
    audioChunkId = avi::ChunkId(stream, avi::kAudioData);
    // The stream stands at the "strf" contents: a format record, no RIFF form.
    int32_t size = int32_t(std::min<uint32_t>(formatSize, INT32_MAX));
    hasAudioFormat = size > 0 ? OpenSound(size) : 0;
    if (!hasAudioFormat) return;
    format->lengthValues = GetU32(header + avi::kLengthAt);
    format->lengthMs = ValuesToMs(format->lengthValues);
    format->lengthBytes = int32_t(ValuesToBytes(format->lengthValues));
    SetUnitMode(0);
    SetBuffers(MainField(avi::kMicroSecPerFrameAt) / 1000 + 10,
               int32_t(std::min<uint32_t>(GetU32(header + avi::kStreamInitialFramesAt), 1000)) + 2);
}

int32_t mImageAVI::AllocateFrameBuffer(int64_t size) {
    size = std::clamp<int64_t>(size, 1, MaxFrameBytes());
    if (frameBuffer && size <= frameBufferSize) return 1;
    FreeLockedBlock(&frameBufferBlock);
    frameBuffer = nullptr;
    frameBufferSize = 0;
    frameBufferBlock = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(size));
    if (frameBufferBlock) frameBuffer = static_cast<uint8_t*>(GlobalLock(frameBufferBlock));
    if (!frameBuffer) {
        FreeLockedBlock(&frameBufferBlock);
        ReportError(kClassImageAVI, kErrOutOfMemory, info->name);
        return 0;
    }
    frameBufferSize = int32_t(size);
    return 1;
}

int64_t mImageAVI::MaxFrameBytes() const {
    // Run-length data at its worst: a literal of every pixel, two escape bytes per 255 of
    // them and per line; twice the 8-bit picture is above it. Uncompressed data: the padded
    // rows at the format's depth (at most 32 bits).
    int64_t width = std::max<int64_t>(frameInfo->width, 0);
    int64_t height = std::max<int64_t>(frameInfo->height, 0);
    int64_t picture = (width + 3) / 4 * 4 * height;
    int64_t bits = videoFormat ? std::clamp<int64_t>(videoFormat->bmiHeader.biBitCount, 8, 32) : 8;
    int64_t rows = (width * bits + 31) / 32 * 4 * height;
    return std::min<int64_t>(std::max(2 * picture, rows) + 65536, INT32_MAX);
}

// The index follows the "movi" list; without it the flag is cleared.
void mImageAVI::FindIndex() {
    indexStart = 0;
    indexEnd = 0;
    if (!(MainField(avi::kFlagsAt) & avi::kHasIndex)) return;
    Seek(int32_t(std::min<int64_t>(moviEnd, INT32_MAX)), 0);
    if (FindChunk(avi::kIndex)) {
        indexStart = int32_t(Offset());
        indexEnd = int64_t(indexStart) + chunkSize;
        return;
    }
    PutU32(mainHeader + avi::kFlagsAt, MainField(avi::kFlagsAt) & ~avi::kHasIndex);
}

int32_t mImageAVI::WriteHeader() {
    ReportError(kClassImageAVI, kErrNotImplemented, "WriteHeader()");
    return 0;
}

int32_t mImageAVI::WriteFrame(int32_t, int32_t, const RECT*) {
    ReportError(kClassImageAVI, kErrNotImplemented, "WriteFrame()");
    return 0;
}

void mImageAVI::MatchPalette() {
    if (frameInfo->remap && target) remapNeeded = frameBitmap.BuildRemap(target);
}

int32_t mImageAVI::EnableTransparency(int32_t on) {
    mImageBitmap::EnableTransparency(on);
    frameBitmap.EnableTransparency(on);
    return on;
}

int32_t mImageAVI::SetTransparent(int32_t index) {
    mImageBitmap::SetTransparent(index);
    frameBitmap.SetTransparent(index);
    autoKey = 0;
    return index;
}

int32_t mImageAVI::EnableRemap(int32_t on) {
    mImageBitmap::EnableRemap(on);
    frameBitmap.EnableRemap(on);
    frameInfo->paletteChanged = on == 0 ? 1 : 0;
    return on;
}

int32_t mImageAVI::SelectTrack(int32_t track) {
    state->track = track;
    audioStream = track;
    audioChunkId = avi::ChunkId(track, avi::kAudioData);
    audioPriority = kSelectedPriority;
    return track;
}

int32_t mImageAVI::Play(int32_t length, int32_t passes) {
    if (!state->playing) {
        // The samples come from the movie's chunks: without a format the player would read
        // one from wherever the movie stands, and a start position would move the movie.
        if (!hasAudioFormat || !waveFormat) return 0;
        state->bytePosition = 0;
    }
    return mAudioWAV::Play(length, passes);
}
