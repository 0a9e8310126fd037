// The FLIC reader's chunk decoders, one per chunk kind, each over either chunk reader. Reads
// go only through the reader's Take (the valid data and the chunk's stated size bound every
// read) and pixel writes only through PictureWriter (the picture bounds every write), checked
// once per packet; a packet that would break either ends its chunk.
#include "media/mImageFlic.h"

#include "base/CheckedReader.h"

#include <algorithm>

namespace {

// The frame bitmap's picture rows: imageWidth by imageHeight pixels, as far as the bitmap
// holds them. Every pixel a chunk writes goes through it.
PictureWriter FramePicture(const BitmapInfo* bitmap, const ImageInfo* image) {
    return PictureWriter(bitmap->topRow, bitmap->rowStep,
                         std::min(image->imageWidth, bitmap->width),
                         std::min(image->imageHeight, bitmap->height));
}

} // namespace

void mImageFlic::DecodeChunk(uint16_t type, int64_t chunkEnd) {
    int64_t length = chunkEnd - Offset();
    // A file stream's buffer may hold a short chunk after one refill, which keeps the bytes
    // from cur on in front of the new data: at most the reserve area's size.
    if (!info->inMemory && length > info->endRead - info->cur && length <= info->reserveSize)
        Ensure(int32_t(length));
    if (length <= info->endRead - info->cur) {
        // The decoder reads no further than the chunk's end, where the stream then stands.
        DecodeChunkWith(SpanReader(info->cur, info->cur + length), type);
        info->cur += length;
    } else {
        DecodeChunkWith(StreamReader(this, chunkEnd), type);
    }
}

template <class Reader> void mImageFlic::DecodeChunkWith(Reader in, uint16_t type) {
    switch (type) {
    case flic::kColor256:
        DecodeColors(in, 0);
        break;
    case flic::kDeltaFlc:
        DecodeDeltaFlc(in);
        break;
    case flic::kColor64:
        DecodeColors(in, 2);
        break;
    case flic::kDeltaFli:
        DecodeDeltaFli(in);
        break;
    case flic::kBlack:
        DecodeBlack();
        break;
    case flic::kByteRun:
        DecodeByteRun(in);
        break;
    case flic::kFliCopy:
        DecodeFliCopy(in);
        break;
    case flic::kPstamp:
        break; // the thumbnail is not shown
    default:
        ReportWarning(kClassImageFlic, kErrBadChunkType, info->name);
        break;
    }
}

// COLOR_256 and COLOR_64: packets of (skip, count) followed by count red, green, blue
// triples; components are shifted left by `shift` within 8 bits.
template <class Reader> void mImageFlic::DecodeColors(Reader in, int32_t shift) {
    RGBQUAD* palette = frameBitmapInfo->colors;
    if (!palette || !in.Take(2)) return;
    int32_t packets = in.Word();
    int32_t entry = 0;
    bool changed = false;
    for (int32_t i = 0; i < packets; i++) {
        if (!in.Take(2)) break;
        entry += in.Byte();
        int32_t count = in.Byte();
        if (count == 0) count = 256;
        if (entry + count > 256) break;
        for (int32_t k = 0; k < count && in.Take(3); k++, entry++) {
            const uint8_t* c = in.Bytes(3);
            palette[entry] =
                RGBQUAD{uint8_t(c[2] << shift), uint8_t(c[1] << shift), uint8_t(c[0] << shift), 0};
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

namespace {

// One DELTA_FLC row's packets into `start`, a row of `width` pixels; rowLeft becomes the first
// packet's skip and extent the columns the packets reach. False when a packet breaks the row
// or the chunk ends.
template <class Reader>
bool DeltaFlcRow(Reader& in, uint8_t* start, int32_t width, int32_t packets, int32_t* rowLeft,
                 int32_t* extent) {
    int32_t x = 0;
    for (int32_t i = 0; i < packets; i++) {
        if (!in.Take(2)) return false;
        int32_t skip = in.Byte();
        int32_t t = int8_t(in.Byte());
        x += skip;
        if (*extent == 0) *rowLeft = skip;
        int32_t bytes = 2 * (t < 0 ? -t : t);
        if (x + bytes > width) return false;
        if (t >= 0) {
            if (!in.CopyTo(start + x, bytes)) return false;
        } else {
            if (!in.Take(2)) return false;
            FillWordRun(start + x, in.Word(), -t);
        }
        x += bytes;
        *extent += skip + bytes;
    }
    return true;
}

// One DELTA_FLI row's packets into `start`; `right` widens to the columns they reach. False
// when a packet breaks the row or the chunk ends.
template <class Reader>
bool DeltaFliRow(Reader& in, uint8_t* start, const PictureWriter& picture, int32_t packets,
                 int32_t* right) {
    int32_t x = 0;
    for (int32_t i = 0; i < packets; i++) {
        if (!in.Take(2)) return false;
        x += in.Byte();
        int32_t t = int8_t(in.Byte());
        int32_t bytes = t < 0 ? -t : t;
        if (!picture.Fits(x, bytes)) return false;
        if (t > 0) {
            if (!in.CopyTo(start + x, bytes)) return false;
        } else {
            if (!in.Take(1)) return false;
            FillByteRun(start + x, in.Byte(), bytes);
        }
        x += bytes;
        *right = std::max(*right, x);
    }
    return true;
}

} // namespace

// DELTA_FLC: lines of word-oriented packets, with opcodes that skip rows or set the last
// pixel of an odd-width row.
template <class Reader> void mImageFlic::DecodeDeltaFlc(Reader in) {
    if (!in.Take(2)) return;
    const PictureWriter picture = FramePicture(frameBitmapInfo, imageInfo);
    const int32_t imageWidth = imageInfo->imageWidth, imageHeight = imageInfo->imageHeight;
    FrameInfo* f = frameInfo;
    int32_t lines = in.Word();
    int32_t row = 0, top = 0, bottom = lines;
    int32_t left = f->dirtyLeft, right = f->dirtyRight; // kept here, out of the pixels' way
    bool rowsPassed = false;
    for (int32_t line = 0; line < lines; line++) {
        // Opcodes up to the row's packet count: row skips and the row's last pixel.
        int32_t packets = -1;
        while (packets < 0 && in.Take(2)) {
            int16_t w = int16_t(in.Word());
            if (w >= 0) {
                packets = w;
            } else if (w & 0x4000) {
                int32_t skip = -int32_t(w);
                if (!rowsPassed) top = skip;
                bottom += skip;
                row += skip;
                rowsPassed = true;
                if (row > imageHeight) break; // beyond the picture
            } else {
                uint8_t* last = picture.Span(row, imageWidth - 1, 1);
                if (!last) break;
                *last = uint8_t(w);
                right = std::max(right, imageWidth);
            }
        }
        uint8_t* start = packets < 0 ? nullptr : picture.Row(row);
        if (!start) break; // the chunk ends, or a line count beyond the picture
        int32_t rowLeft = 0, extent = 0;
        bool whole = DeltaFlcRow(in, start, picture.Width(), packets, &rowLeft, &extent);
        // The row widens the dirty rectangle also when the chunk ends inside it.
        left = std::min(left, rowLeft);
        right = std::max(right, extent);
        if (!whole) break;
        row++;
        rowsPassed = true;
    }
    f->dirtyLeft = left;
    f->dirtyRight = right;
    f->dirtyTop = std::min(f->dirtyTop, top);
    f->dirtyBottom = std::max(f->dirtyBottom, bottom);
}

// DELTA_FLI: a first row and a row count, then per row byte-oriented packets.
template <class Reader> void mImageFlic::DecodeDeltaFli(Reader in) {
    if (!in.Take(4)) return;
    int32_t first = int16_t(in.Word());
    int32_t count = int16_t(in.Word());
    const PictureWriter picture = FramePicture(frameBitmapInfo, imageInfo);
    FrameInfo* f = frameInfo;
    f->dirtyTop = std::min(f->dirtyTop, first);
    f->dirtyBottom = std::max(f->dirtyBottom, first + count);
    int32_t left = f->dirtyLeft, right = f->dirtyRight; // kept here, out of the pixels' way
    for (int32_t r = 0; r < count; r++) {
        uint8_t* start = picture.Row(first + r);
        if (!start || !in.Take(1)) break;
        int32_t packets = in.Byte();
        if (packets > 0 && in.Take(1)) left = std::min<int32_t>(left, in.Peek());
        if (!DeltaFliRow(in, start, picture, packets, &right)) break;
    }
    f->dirtyLeft = left;
    f->dirtyRight = right;
}

void mImageFlic::DecodeBlack() {
    const PictureWriter picture = FramePicture(frameBitmapInfo, imageInfo);
    int32_t width = imageInfo->imageWidth;
    for (int32_t row = 0; row < imageInfo->imageHeight; row++) {
        uint8_t* p = picture.Span(row, 0, width);
        if (!p) break;
        FillBytes(p, 0, width);
    }
    WholePictureDirty();
}

// BYTE_RUN: every row from a packet-count byte (not used) and runs until the row is full.
template <class Reader> void mImageFlic::DecodeByteRun(Reader in) {
    WholePictureDirty();
    const PictureWriter picture = FramePicture(frameBitmapInfo, imageInfo);
    int32_t width = imageInfo->imageWidth;
    for (int32_t row = 0; row < imageInfo->imageHeight; row++) {
        uint8_t* start = picture.Row(row);
        if (!start || !in.Take(1)) return;
        in.Byte();
        for (int32_t x = 0; x < width;) {
            if (!in.Take(2)) return;
            int32_t t = int8_t(in.Byte());
            int32_t bytes = t < 0 ? -t : t;
            if (!picture.Fits(x, bytes)) return;
            if (t >= 0) {
                FillByteRun(start + x, in.Byte(), bytes); // Take(2) above covered the value
            } else if (!in.CopyTo(start + x, bytes)) {
                return;
            }
            x += bytes;
        }
    }
}

// FLI_COPY: the rows as they are.
template <class Reader> void mImageFlic::DecodeFliCopy(Reader in) {
    ReportWarning(kClassImageFlic, kErrNotTested, "LITERAL");
    WholePictureDirty();
    const PictureWriter picture = FramePicture(frameBitmapInfo, imageInfo);
    int32_t width = imageInfo->imageWidth;
    for (int32_t row = 0; row < imageInfo->imageHeight; row++) {
        uint8_t* p = picture.Span(row, 0, width);
        if (!p || !in.CopyTo(p, width)) return;
    }
}
