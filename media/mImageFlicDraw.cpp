// The FLIC reader's frames: decoding the next frame of the stream, drawing the frame bitmap
// into the target, and seeking by decoding forward or through the ring frame.
#include "media/mImageFlic.h"

#include <algorithm>

int32_t mImageFlic::Draw(int32_t x, int32_t y, const RECT* clip) {
    if (imageInfo->tag == 0 && !Open()) return -1;
    if (!frameBitmap) return -1;
    if (!noDraw) frameInfo->paletteChanged = 0;
    if (frameInfo->current != decodedFrame && !DecodeFrame()) return -1;
    if (frameInfo->autoAdvance && !noDraw) {
        frameInfo->current += 1;
        if (frameInfo->current >= imageInfo->frames) frameInfo->current = imageInfo->frames - 1;
    }
    if (noDraw || !target) return decodedFrame;
    // The blitters move bytes: a target of another depth (refused by SetTarget, yet still
    // recorded) is not drawn into.
    if (targetInfo->bitCount == frameBitmapInfo->bitCount)
        frameBitmap->CopyPlaced(target, x, y, clip);
    return decodedFrame;
}

// Applies the chunks of the frame at the stream's position to the frame bitmap; 1 done,
// 0 when no frame header stands there (reported).
int32_t mImageFlic::DecodeFrame() {
    FrameInfo* f = frameInfo;
    drawnAreaKnown = false;
    f->dirtyLeft = f->width;
    f->dirtyTop = f->height;
    f->dirtyRight = 0;
    f->dirtyBottom = 0;
    if (!info->isOpen) {
        ReportError(kClassFile, kErrFileRead, nullptr);
        return 0;
    }
    if (!Have(flic::kFrameHeaderSize) || GetU16(info->cur + 4) != flic::kMagicFrame) {
        ReportError(kClassImageFlic, kErrBadFrameHeader, info->name);
        return 0;
    }
    int64_t frameStart = Offset();
    uint32_t frameSize = GetU32(info->cur);
    f->frameSize = int32_t(frameSize);
    int32_t chunks = GetU16(info->cur + flic::kFrameChunksAt);
    info->cur += flic::kFrameHeaderSize;

    for (int32_t i = 0; i < chunks; i++) {
        int64_t start = Offset();
        if (!Have(flic::kChunkHeaderSize)) break; // the data ends
        uint32_t size = GetU32(info->cur);
        uint16_t type = GetU16(info->cur + 4);
        info->cur += flic::kChunkHeaderSize;
        // A size that would not carry the stream past the chunk's header ends the frame.
        if (size < uint32_t(flic::kChunkHeaderSize)) break;
        int64_t chunkEnd =
            type == flic::kBlack ? start + flic::kChunkHeaderSize : start + int64_t(size);
        DecodeChunk(type, chunkEnd);
        SkipTo(chunkEnd);
    }
    SkipToFrameEnd(frameStart + int64_t(frameSize));
    info->position = int32_t(Offset());
    decodedFrame = f->current;
    ClampDirty();

    if (autoKey == 1) {
        int32_t kept = f->transparent;
        const BitmapInfo* b = frameBitmapInfo;
        SetTransparent(b->width > 0 && b->height > 0 ? b->topRow[0] : 0);
        EnableTransparency(kept);
    }
    return 1;
}

// The next frame starts at this frame's stated end, also when the frame holds bytes after
// its last chunk. A stated end behind the chunks, or past the data, leaves the stream after
// the last chunk.
void mImageFlic::SkipToFrameEnd(int64_t frameEnd) {
    int64_t afterChunks = Offset();
    if (frameEnd <= afterChunks) return;
    SkipTo(frameEnd);
    if (Offset() != frameEnd) Seek(int32_t(afterChunks), 0);
}

// Damaged data may widen the rectangle beyond the picture; users get it inside.
void mImageFlic::ClampDirty() {
    FrameInfo* f = frameInfo;
    f->dirtyLeft = std::clamp(f->dirtyLeft, 0, f->width);
    f->dirtyRight = std::clamp(f->dirtyRight, 0, f->width);
    f->dirtyTop = std::clamp(f->dirtyTop, 0, f->height);
    f->dirtyBottom = std::clamp(f->dirtyBottom, 0, f->height);
}

int32_t mImageFlic::SeekFrame(int32_t frame, int32_t origin) {
    if (imageInfo->tag == 0 && !Open()) return -1;
    FrameInfo* f = frameInfo;
    int32_t frames = imageInfo->frames;
    int64_t wanted = origin == 0   ? int64_t(frame)
                     : origin == 1 ? int64_t(decodedFrame) + frame
                                   : int64_t(frames) - frame;
    if (wanted >= frames || wanted < 0) return f->current;
    int32_t target = int32_t(wanted);
    if (target == decodedFrame) {
        f->current = target;
        return target;
    }
    if (target == decodedFrame + 1) {
        f->current = target;
        noDraw = 1;
        Draw(0, 0, nullptr);
        noDraw = 0;
        return target;
    }
    if (target == 0 && decodedFrame == frames - 1) {
        // The ring frame after the last frame turns the picture back into frame 0.
        f->current = 0;
        noDraw = 1;
        int32_t ring = Draw(0, 0, nullptr);
        noDraw = 0;
        if (ring == 0) {
            Seek(int32_t(Oframe2()), 0);
            return 0;
        }
        // No ring frame: start again at the first frame.
    }
    if (decodedFrame < target && decodedFrame >= 0) {
        f->current = decodedFrame;
    } else {
        f->current = 0;
        Seek(int32_t(Oframe1()), 0);
    }
    noDraw = 1;
    while (f->current < target) {
        // A frame that cannot be decoded stops the walk; the next Draw tries it again.
        if (Draw(0, 0, nullptr) < 0) break;
        f->current += 1;
    }
    noDraw = 0;
    WholePictureDirty();
    return 0;
}
