// The AVI reader's frames: reading the movie's chunks up to the next video chunk (entering
// "rec " lists, applying palette changes, feeding audio to the wave buffers), decoding it,
// drawing the frame bitmap into the target, and seeking, through the index for long jumps.
#include "media/mImageAVI.h"

#include <algorithm>

namespace {

constexpr int32_t kIndexSeekDistance = 10; // seeks longer than this start at a key frame

uint16_t Prefix(uint32_t id) {
    return uint16_t(id);
}
uint16_t Kind(uint32_t id) {
    return uint16_t(id >> 16);
}

} // namespace

int32_t mImageAVI::Draw(int32_t x, int32_t y, const RECT* clip) {
    if (!target && noDraw != 1) return -1;
    if (imageInfo->tag != avi::kForm && !Open()) return -1;
    FrameInfo& f = *frameInfo;
    if (!decompressor) return -1; // a movie without a video stream draws nothing
    if (f.current != decodedFrame && !DecodeFrame()) return -1;
    if (noDraw == 0) {
        // The blitters move bytes: a target of another depth is not drawn into.
        if (targetInfo->bitCount == frameBitmap.info->bitCount)
            frameBitmap.CopyPlaced(target, x, y, clip);
        f.paletteChanged = 0;
    }
    if (f.autoAdvance || noDraw) {
        f.current += 1;
        if (f.current >= imageInfo->frames) f.current = std::max(imageInfo->frames - 1, 0);
    }
    return decodedFrame;
}

// Reads chunks up to the next video frame and decodes it into the frame bitmap; 0 when the
// movie ends first or its bytes cannot be held.
int32_t mImageAVI::DecodeFrame() {
    for (;;) {
        if (!Have(8)) return 0;
        uint32_t id = GetU32(info->cur);
        if (id == avi::kList) {
            if (Have(12) && GetU32(info->cur + 8) == avi::kRecordList) {
                // A record's chunks are read as if they stood at this level.
                if (!DescendList(avi::kRecordList)) return 0;
                riffLevel -= 1;
                continue;
            }
        } else if (Prefix(id) == videoChunkId) {
            if (!FindChunk(id)) return 0;
            if (Kind(id) == avi::kPaletteChange) {
                ApplyPaletteChange();
                SkipChunk();
                continue;
            }
            int32_t read = ReadVideoChunk();
            SkipChunk();
            if (read < 0) return 0;
            break;
        } else if (id == audioChunkId && state->trackCount > 0) {
            if (!FindChunk(id)) return 0;
            FeedAudioChunk();
            SkipChunk();
            continue;
        }
        if (!NextChunk()) return 0;
    }
    DWORD decoded = ICDecompress(decompressor, 0, &videoFormat->bmiHeader, frameBuffer,
                                 frameBitmap.info->header, frameBitmap.info->bits);
    if (decoded == DWORD(ICERR_BADIMAGESIZE) && !shortFrameTold) {
        // Drawn as far as it goes; told once a movie, as the frames after it may be short too.
        shortFrameTold = 1;
        ReportWarning(kClassImageAVI, kErrFileRead, "a frame is shorter than its picture");
    }
    decodedFrame = frameInfo->current;
    if (autoKey == 1) {
        int32_t kept = frameInfo->transparent;
        SetTransparent(int32_t(GetU32(frameBitmap.info->topRow) & 0xFF));
        EnableTransparency(kept);
    }
    return 1;
}

// The chunk's contents into frameBuffer, grown as needed up to the most a frame is given;
// the number of bytes read, or -1 without memory (reported).
int32_t mImageAVI::ReadVideoChunk() {
    int64_t size = std::min<int64_t>(chunkSize, MaxFrameBytes());
    if (size > frameBufferSize || !frameBuffer) {
        if (!AllocateFrameBuffer(size)) return -1;
    }
    int32_t read = size > 0 ? std::max(Read(frameBuffer, int32_t(size)), 0) : 0;
    videoFormat->bmiHeader.biSizeImage = DWORD(read); // what the decompressor may read
    return read;
}

// An AVIPALCHANGE record changes colours of the frame bitmap; it is no picture.
void mImageAVI::ApplyPaletteChange() {
    uint8_t record[avi::kPaletteChangeHeaderSize + 256 * avi::kPaletteEntrySize];
    int32_t size = int32_t(std::min<uint32_t>(chunkSize, sizeof record));
    int32_t read = std::max(Read(record, size), 0);
    if (read < avi::kPaletteChangeHeaderSize) return;
    int32_t first = record[0];
    int32_t count = record[1] == 0 ? 256 : record[1];
    count = std::min(count, (read - avi::kPaletteChangeHeaderSize) / avi::kPaletteEntrySize);
    count = std::min(count, 256 - first);
    if (count <= 0) return;
    RGBQUAD colors[256];
    for (int32_t i = 0; i < count; i++) {
        const uint8_t* e = record + avi::kPaletteChangeHeaderSize + i * avi::kPaletteEntrySize;
        colors[i] = RGBQUAD{e[2], e[1], e[0], 0};
    }
    frameBitmap.SetColors(colors, first, count);
    if (frameInfo->remap == 0) frameInfo->paletteChanged = 1;
}

// While the sound plays, up to one wave buffer of the chunk goes to the next free buffer;
// with none free the chunk's sound is dropped.
void mImageAVI::FeedAudioChunk() {
    if (!state->playing || chunkSize == 0) return;
    QueueNext(chunkSize);
    if (!info->inMemory) UseBuffer(nullptr, 0, 0);
}

int32_t mImageAVI::SeekFrame(int32_t frame, int32_t origin) {
    FrameInfo& f = *frameInfo;
    int32_t frames = imageInfo->frames;
    int64_t wanted = origin == 0   ? int64_t(frame)
                     : origin == 1 ? int64_t(decodedFrame) + frame
                                   : int64_t(frames) - frame;
    if (wanted >= frames) return f.current;
    int32_t target = int32_t(std::max<int64_t>(wanted, 0)); // before the first frame: frame 0
    if (target == decodedFrame || target == decodedFrame + 1) {
        f.current = target;
        return target;
    }
    int32_t start = -1;
    if (indexStart != 0 && int64_t(target) - decodedFrame > kIndexSeekDistance)
        start = SeekKeyFrame(target);
    if (start < 0) {
        if (decodedFrame < target) {
            start = decodedFrame + 1; // on from where the stream stands
        } else {
            Seek(moviStart, 0);
            start = 0;
        }
    }
    noDraw = 1;
    f.current = start;
    while (f.current < target) {
        if (Draw(0, 0, nullptr) < 0) break; // the movie ends: the next Draw tries again
    }
    noDraw = 0;
    f.current = target;
    return 0;
}

int32_t mImageAVI::SeekKeyFrame(int32_t target) {
    int32_t resume = int32_t(Offset()); // just after the decoded frame's chunk
    if (!info->inMemory) UseBuffer(nullptr, 0, 0);
    Seek(indexStart, 0);
    int32_t number = 0, keyFrame = -1;
    uint32_t keyOffset = 0, keyId = 0;
    while (number <= target && Offset() + avi::kIndexEntrySize <= indexEnd &&
           Have(avi::kIndexEntrySize)) {
        const uint8_t* e = info->cur;
        info->cur += avi::kIndexEntrySize;
        uint32_t id = GetU32(e + avi::kEntryIdAt);
        if (Prefix(id) != videoChunkId || Kind(id) == avi::kPaletteChange) continue;
        if (GetU32(e + avi::kEntryFlagsAt) & avi::kKeyFrame) {
            keyFrame = number;
            keyOffset = GetU32(e + avi::kEntryOffsetAt);
            keyId = id;
        }
        number++;
    }
    // The key frame's chunk must lie in the movie and be the chunk the index names.
    int64_t at = int64_t(moviStart) + keyOffset - 4;
    if (keyFrame > decodedFrame && at >= moviStart && at + 8 <= moviEnd) {
        Seek(int32_t(at), 0);
        if (Have(8) && GetU32(info->cur) == keyId) return keyFrame;
    }
    Seek(resume, 0);
    return -1;
}
