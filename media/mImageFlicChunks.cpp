// The FLIC reader's chunk decoders, one per chunk kind. Each reads only through Take (the
// valid data and the chunk's stated size bound every read) and writes pixels only through
// Span (the picture bounds every write); a packet that would break either ends its chunk.
#include "media/mImageFlic.h"

#include <algorithm>

void mImageFlic::SkipTo(int64_t offset) {
    for (;;) {
        int64_t left = offset - Offset();
        if (left <= 0) return;
        int64_t avail = std::max<int64_t>(info->endRead - info->cur, 0);
        if (left <= avail) {
            info->cur += left;
            return;
        }
        info->cur += avail;
        Refill(nullptr);
        if (info->endRead - info->cur <= 0) return; // the data ends before the offset
    }
}

bool mImageFlic::CopyIn(uint8_t* destination, int32_t n) {
    if (Offset() + n > chunkEnd) return false;
    while (n > 0) {
        if (!Have(1)) return false;
        int32_t piece = int32_t(std::min<int64_t>(n, info->endRead - info->cur));
        CopyBytes(destination, info->cur, piece);
        info->cur += piece;
        destination += piece;
        n -= piece;
    }
    return true;
}

uint8_t* mImageFlic::Span(int32_t row, int32_t x, int32_t n) const {
    const BitmapInfo* b = frameBitmapInfo;
    int32_t width = std::min(imageInfo->imageWidth, b->width);
    int32_t height = std::min(imageInfo->imageHeight, b->height);
    if (row < 0 || row >= height || x < 0 || n < 0 || int64_t(x) + n > width) return nullptr;
    return b->topRow + int64_t(row) * b->rowStep + x;
}

void mImageFlic::DecodeChunk(uint16_t type) {
    switch (type) {
    case kColor256:
        DecodeColor256();
        break;
    case kDeltaFlc:
        DecodeDeltaFlc();
        break;
    case kColor64:
        DecodeColor64();
        break;
    case kDeltaFli:
        DecodeDeltaFli();
        break;
    case kBlack:
        DecodeBlack();
        break;
    case kByteRun:
        DecodeByteRun();
        break;
    case kFliCopy:
        DecodeFliCopy();
        break;
    case kPstamp:
        break; // the thumbnail is not shown
    default:
        ReportWarning(kClassImageFlic, kErrBadChunkType, info->name);
        break;
    }
}

// COLOR_256 and COLOR_64: packets of (skip, count) followed by count red, green, blue
// triples; components are shifted left by `shift` within 8 bits.
void mImageFlic::DecodeColors(int32_t shift) {
    RGBQUAD* palette = frameBitmapInfo->colors;
    if (!palette || !Take(2)) return;
    int32_t packets = Word();
    int32_t entry = 0;
    bool changed = false;
    for (int32_t i = 0; i < packets; i++) {
        if (!Take(2)) break;
        entry += Byte();
        int32_t count = Byte();
        if (count == 0) count = 256;
        if (entry + count > 256) break;
        for (int32_t k = 0; k < count && Take(3); k++, entry++) {
            const uint8_t* c = info->cur;
            palette[entry] =
                RGBQUAD{uint8_t(c[2] << shift), uint8_t(c[1] << shift), uint8_t(c[0] << shift), 0};
            info->cur += 3;
        }
        changed = true;
    }
    if (changed) {
        // The colour table changed in place: translations built from it are stale.
        frameBitmap->remapTarget = nullptr;
        frameBitmapInfo->paletteVersion++;
    }
    if (!frameInfo->remap) frameInfo->paletteChanged = 1;
}

// DELTA_FLC: lines of word-oriented packets, with opcodes that skip rows or set the last
// pixel of an odd-width row.
void mImageFlic::DecodeDeltaFlc() {
    if (!Take(2)) return;
    FrameInfo* f = frameInfo;
    int32_t lines = Word();
    int32_t width = imageInfo->imageWidth;
    int32_t row = 0, top = 0, bottom = lines;
    int32_t rowLeft = 0, extent = 0;
    bool rowsPassed = false;
    // Widens the dirty rectangle by the row in progress, also when the chunk ends inside it.
    auto finishRow = [&] {
        f->dirtyLeft = std::min(f->dirtyLeft, rowLeft);
        f->dirtyRight = std::max(f->dirtyRight, extent);
    };
    auto decodeLines = [&] {
        for (int32_t line = 0; line < lines; line++) {
            int32_t packets = -1;
            while (packets < 0) {
                if (!Take(2)) return;
                int16_t w = int16_t(Word());
                if (w >= 0) {
                    packets = w;
                } else if (w & 0x4000) {
                    int32_t skip = -int32_t(w);
                    if (!rowsPassed) top = skip;
                    bottom += skip;
                    row += skip;
                    rowsPassed = true;
                    if (row > imageInfo->imageHeight) return; // beyond the picture
                } else {
                    uint8_t* last = Span(row, width - 1, 1);
                    if (!last) return;
                    *last = uint8_t(w);
                    f->dirtyRight = std::max(f->dirtyRight, width);
                }
            }
            if (!Span(row, 0, 0)) return; // a line count beyond the picture
            int32_t x = 0;
            rowLeft = extent = 0;
            for (int32_t i = 0; i < packets; i++) {
                if (!Take(2)) return finishRow();
                int32_t skip = Byte();
                int32_t t = int8_t(Byte());
                x += skip;
                if (extent == 0) rowLeft = skip;
                int32_t bytes = 2 * (t < 0 ? -t : t);
                uint8_t* p = Span(row, x, bytes);
                if (!p) return finishRow();
                if (t >= 0) {
                    if (!CopyIn(p, bytes)) return finishRow();
                } else {
                    if (!Take(2)) return finishRow();
                    FillWords(p, Word(), -t);
                }
                x += bytes;
                extent += skip + bytes;
            }
            finishRow();
            row++;
            rowsPassed = true;
        }
    };
    decodeLines();
    f->dirtyTop = std::min(f->dirtyTop, top);
    f->dirtyBottom = std::max(f->dirtyBottom, bottom);
}

// DELTA_FLI: a first row and a row count, then per row byte-oriented packets.
void mImageFlic::DecodeDeltaFli() {
    if (!Take(4)) return;
    int32_t first = int16_t(Word());
    int32_t count = int16_t(Word());
    FrameInfo* f = frameInfo;
    f->dirtyTop = std::min(f->dirtyTop, first);
    f->dirtyBottom = std::max(f->dirtyBottom, first + count);
    for (int32_t r = 0; r < count; r++) {
        int32_t row = first + r;
        if (!Span(row, 0, 0) || !Take(1)) return;
        int32_t packets = Byte();
        if (packets > 0 && Take(1)) f->dirtyLeft = std::min<int32_t>(f->dirtyLeft, *info->cur);
        int32_t x = 0;
        for (int32_t i = 0; i < packets; i++) {
            if (!Take(2)) return;
            x += Byte();
            int32_t t = int8_t(Byte());
            int32_t bytes = t < 0 ? -t : t;
            uint8_t* p = Span(row, x, bytes);
            if (!p) return;
            if (t > 0) {
                if (!CopyIn(p, bytes)) return;
            } else {
                if (!Take(1)) return;
                FillBytes(p, Byte(), bytes);
            }
            x += bytes;
            f->dirtyRight = std::max(f->dirtyRight, x);
        }
    }
}

void mImageFlic::DecodeBlack() {
    for (int32_t row = 0; row < imageInfo->imageHeight; row++) {
        uint8_t* p = Span(row, 0, imageInfo->imageWidth);
        if (!p) break;
        FillBytes(p, 0, imageInfo->imageWidth);
    }
    WholePictureDirty();
}

// BYTE_RUN: every row from a packet-count byte (not used) and runs until the row is full.
void mImageFlic::DecodeByteRun() {
    WholePictureDirty();
    int32_t width = imageInfo->imageWidth;
    for (int32_t row = 0; row < imageInfo->imageHeight; row++) {
        if (!Span(row, 0, 0) || !Take(1)) return;
        info->cur++;
        for (int32_t x = 0; x < width;) {
            if (!Take(2)) return;
            int32_t t = int8_t(Byte());
            int32_t bytes = t < 0 ? -t : t;
            uint8_t* p = Span(row, x, bytes);
            if (!p) return;
            if (t >= 0) {
                FillBytes(p, Byte(), bytes); // Take(2) above covered the value
            } else if (!CopyIn(p, bytes)) {
                return;
            }
            x += bytes;
        }
    }
}

// FLI_COPY: the rows as they are.
void mImageFlic::DecodeFliCopy() {
    ReportWarning(kClassImageFlic, kErrNotTested, "LITERAL");
    WholePictureDirty();
    int32_t width = imageInfo->imageWidth;
    for (int32_t row = 0; row < imageInfo->imageHeight; row++) {
        uint8_t* p = Span(row, 0, width);
        if (!p || !CopyIn(p, width)) return;
    }
}
