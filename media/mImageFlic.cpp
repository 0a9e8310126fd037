// The FLIC reader's life: construction, the header, the frame bitmap, the options it passes
// on to that bitmap, and closing.
#include "media/mImageFlic.h"

#include <cstring>

namespace {

constexpr uint32_t kTagFli = 'F' | 'L' << 8 | 'I' << 16;
constexpr uint32_t kTagFlc = 'F' | 'L' << 8 | 'C' << 16;

// Frame bitmaps above this many bytes are not made: no real animation comes near it, and a
// damaged header could otherwise ask for gigabytes that every BLACK chunk would clear.
constexpr int64_t kMaxFrameBytes = int64_t(1) << 28;

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

} // namespace

mImageFlic::mImageFlic()
    : header{}, frameBitmap(nullptr), frameBitmapInfo(nullptr), decodedFrame(-1), noDraw(0),
      autoKey(1) {}

mImageFlic::~mImageFlic() {
    if (info->isOpen) Close();
    DestroyFrameBitmap();
    if (target) target->useCount--;
    target = nullptr;
    targetInfo = nullptr;
    if (useCount != 0) {
        ReportWarning(kClassImageFlic, kErrStillInUse, nullptr);
        useCount = 0;
    }
}

void mImageFlic::DestroyFrameBitmap() {
    delete frameBitmap;
    frameBitmap = nullptr;
    frameBitmapInfo = nullptr;
    frameInfo->palette = nullptr; // it was the frame bitmap's colour table
}

void mImageFlic::Close() {
    DestroyFrameBitmap();
    if (info->isOpen) mFile::Close();
    imageInfo->tag = 0;
}

int32_t mImageFlic::Open() {
    if (!info->isOpen || imageInfo->tag != 0) return 0;
    std::memset(header, 0, sizeof header);
    int32_t got = Read(header, flic::kHeaderSize);
    uint16_t magic = GetU16(header + flic::kMagicAt);
    if (got != flic::kHeaderSize || (magic != flic::kMagicFli && magic != flic::kMagicFlc)) {
        imageInfo->tag = 0;
        ReportError(kClassImageFlic, kErrFileType, info->name);
        Close();
        return 0;
    }
    imageInfo->tag = magic == flic::kMagicFli ? kTagFli : kTagFlc;

    // Offsets left 0 (always so in FLI files) stand for the frame after the header; the
    // second frame's offset is then learnt when frame 0 has been decoded.
    uint32_t here = uint32_t(info->position);
    if (Oframe1() == 0) PutU32(header + flic::kOframe1At, here);
    oframe2Pending = Oframe2() == 0;
    if (oframe2Pending) PutU32(header + flic::kOframe2At, here);
    if (uint32_t(info->position) != Oframe1()) Seek(int32_t(Oframe1()), 0);

    int32_t width = GetU16(header + flic::kWidthAt), height = GetU16(header + flic::kHeightAt);
    int32_t speed = int32_t(GetU32(header + flic::kSpeedAt));
    imageInfo->dataSize = int32_t(GetU32(header + flic::kFileSizeAt));
    imageInfo->frames = GetU16(header + flic::kFramesAt);
    imageInfo->imageWidth = frameInfo->width = width;
    imageInfo->imageHeight = frameInfo->height = height;
    frameInfo->current = 0;
    frameInfo->frameSize = 0;
    frameInfo->planes = 1;
    frameInfo->bitCount = GetU16(header + flic::kDepthAt);
    frameInfo->delayMs = magic == flic::kMagicFlc ? speed : int32_t(int64_t(speed) * 100 / 7);

    DestroyFrameBitmap();
    decodedFrame = -1; // the new frame bitmap holds no frame yet
    int64_t bytes = (int64_t(width) + 3) / 4 * 4 * height;
    if (bytes > kMaxFrameBytes) {
        ReportError(kClassImageFlic, kErrOutOfMemory, info->name);
        Close();
        return 0;
    }
    frameBitmap = new mBitmap();
    if (!frameBitmap->Create(width, height, 8)) { // reported by the bitmap
        Close();
        return 0;
    }
    frameBitmapInfo = frameBitmap->info;
    if (target && TargetFits()) frameBitmap->SetTopDown(int32_t(targetInfo->topDown));
    if (frameInfo->transparent) frameBitmap->SetTransparent(int32_t(frameInfo->transparentIndex));
    if (frameInfo->remap) frameBitmap->EnableRemap(1);
    frameInfo->palette = frameBitmapInfo->colors;

    noDraw = 1;
    Draw(0, 0, nullptr);
    noDraw = 0;
    frameInfo->current = 0;
    if (oframe2Pending && decodedFrame == 0)
        PutU32(header + flic::kOframe2At, uint32_t(info->position));
    oframe2Pending = false;
    return 1;
}

int32_t mImageFlic::WriteHeader() {
    ReportError(kClassImageFlic, kErrNotImplemented, "WriteHeader()");
    return 0;
}

int32_t mImageFlic::WriteFrame(int32_t, int32_t, const RECT*) {
    ReportError(kClassImageFlic, kErrNotImplemented, "WriteFrame()");
    return -1;
}

void mImageFlic::MatchPalette() {
    if (frameInfo->remap && target && frameBitmap) remapNeeded = frameBitmap->BuildRemap(target);
}

int32_t mImageFlic::SetTarget(mBitmap* bitmap) {
    mImageBitmap::SetTarget(bitmap);
    if (!bitmap) return 1;
    // Before Open the depth is not known yet: Open checks the target then.
    if (imageInfo->tag == 0) return 1;
    if (!TargetFits()) return 0;
    if (frameBitmap) frameBitmap->SetTopDown(int32_t(targetInfo->topDown));
    drawnAreaKnown = false;
    return 1;
}

bool mImageFlic::TargetFits() {
    if (frameInfo->bitCount == targetInfo->bitCount &&
        uint32_t(frameInfo->planes) == targetInfo->planes)
        return true;
    ReportError(kClassImageFlic, kErrBitmap, "Bitmap wrong format");
    return false;
}

int32_t mImageFlic::EnableTransparency(int32_t on) {
    frameInfo->transparent = on;
    if (frameBitmap) frameBitmap->EnableTransparency(on);
    drawnAreaKnown = false;
    return on;
}

int32_t mImageFlic::SetTransparent(int32_t index) {
    frameInfo->transparent = 1;
    frameInfo->transparentIndex = uint32_t(index);
    if (frameBitmap) frameBitmap->SetTransparent(index);
    autoKey = 0;
    drawnAreaKnown = false;
    return index;
}

RECT mImageFlic::DrawnArea(int32_t frame) {
    if (!frameBitmap || frame != decodedFrame || decodedFrame < 0)
        return mImageBitmap::DrawnArea(frame);
    if (!drawnAreaKnown) {
        drawnArea = frameBitmap->DrawnBounds();
        drawnAreaKnown = true;
    }
    return drawnArea;
}

int32_t mImageFlic::EnableRemap(int32_t on) {
    frameInfo->remap = on;
    if (frameBitmap) frameBitmap->EnableRemap(on);
    frameInfo->paletteChanged = on == 0 ? 1 : 0;
    return on;
}
