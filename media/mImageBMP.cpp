// The BMP reader: the file and information headers, the colour table, and drawing the
// visible rows straight from the stream into the target.
#include "media/mImageBMP.h"

#include "base/CheckedReader.h"
#include "base/GlobalBlock.h"
#include "media/BmpFormat.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr uint32_t kTagBmp = 'B' | 'M' << 8 | 'P' << 16;

} // namespace

mImageBMP::mImageBMP() : paletteBlock(nullptr), dataOffset(0), stride(0), topDown(0) {}

mImageBMP::~mImageBMP() {
    if (paletteBlock) {
        FreeLockedBlock(&paletteBlock);
        paletteEntries = nullptr;
        frameInfo->palette = nullptr;
    }
    if (target) target->useCount--;
    target = nullptr;
    targetInfo = nullptr;
}

bool mImageBMP::ReadFileHeader(int32_t start) {
    uint8_t h[bmp::kFileHeaderSize] = {};
    Read(h, bmp::kFileHeaderSize);
    uint32_t offBits = GetU32(h + bmp::kOffBitsAt);
    if (GetU16(h + bmp::kTypeAt) != bmp::kMagic || int64_t(start) + offBits > INT32_MAX) {
        ReportError(kClassImageBMP, kErrFileType, nullptr);
        return false;
    }
    fileOffBits = int32_t(offBits);
    return true;
}

// Refuses, besides other header sizes, what the reader cannot draw as the file means it:
// compressed or bit-field layouts, depths other than 1, 4, 8, 16 and 24, no pixels, and rows
// that would lie beyond the stream's 32-bit offsets.
bool mImageBMP::ReadInfoHeader() {
    uint8_t h[bmp::kInfoHeaderSize] = {};
    Read(h, bmp::kInfoHeaderSize);
    int64_t width = int32_t(GetU32(h + bmp::kWidthAt));
    int64_t height = int32_t(GetU32(h + bmp::kHeightAt));
    int32_t bitCount = GetU16(h + bmp::kBitCountAt);
    bool depthDrawn =
        bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24;
    int64_t rowBytes = bmp::RowBytes(width, bitCount);
    int64_t rows = height < 0 ? -height : height;
    bool fits = width > 0 && rows > 0 && rowBytes <= (INT32_MAX - int64_t(fileOffBits)) / rows;
    if (GetU32(h + bmp::kInfoSizeAt) != uint32_t(bmp::kInfoHeaderSize) ||
        GetU32(h + bmp::kCompressionAt) != bmp::kUncompressed || !depthDrawn || !fits) {
        ReportError(kClassImageBMP, kErrFileType, nullptr);
        return false;
    }
    FrameInfo* f = frameInfo;
    f->current = 0;
    f->delayMs = 0;
    f->width = int32_t(width);
    f->height = int32_t(rows);
    f->originX = f->originY = 0;
    f->bitCount = bitCount;
    f->planes = 1;
    f->dirtyLeft = f->dirtyTop = 0;
    f->dirtyRight = f->width;
    f->dirtyBottom = f->height;
    topDown = height < 0 ? 1 : 0;
    stride = int32_t(rowBytes);
    uint32_t sizeImage = GetU32(h + bmp::kSizeImageAt);
    f->frameSize = sizeImage != 0 ? int32_t(sizeImage & INT32_MAX) : stride * f->height;
    uint32_t used = GetU32(h + bmp::kClrUsedAt);
    uint32_t count = std::min<uint32_t>(used ? used : 1u << bitCount, 256);
    // A table is never taken to run into the rows: writers that leave the count 0 may store
    // fewer entries than the depth allows.
    int64_t room = (int64_t(fileOffBits) - bmp::kFileHeaderSize - bmp::kInfoHeaderSize) / 4;
    if (room >= 0) count = uint32_t(std::min<int64_t>(count, room));
    colorCount = bitCount > 8 ? 0 : int32_t(count);
    return true;
}

// `count` entries (at most 256) into the palette block; the rest keep their colours.
bool mImageBMP::ReadColorTable(int32_t count) {
    if (frameInfo->bitCount > 8) {
        frameInfo->palette = nullptr; // a deep picture has no colours of its own
        frameInfo->paletteChanged = 0;
        return true;
    }
    if (!paletteBlock) {
        paletteEntries = static_cast<RGBQUAD*>(
            NewLockedBlock(&paletteBlock, 256 * sizeof(RGBQUAD), GMEM_MOVEABLE | GMEM_ZEROINIT));
        if (!paletteEntries) {
            ReportError(kClassImageBMP, kErrOutOfMemory, nullptr);
            return false;
        }
    }
    RGBQUAD* palette = paletteEntries;
    uint8_t entries[256 * 4];
    int32_t got = std::max(Read(entries, count * 4), 0);
    for (int32_t i = 0; i < got / 4; i++)
        palette[i] = RGBQUAD{entries[4 * i], entries[4 * i + 1], entries[4 * i + 2], 0};
    frameInfo->palette = palette;
    frameInfo->paletteChanged = 1;
    return true;
}

int32_t mImageBMP::Open() {
    // A stream that could not be opened has told why.
    if (!info->isOpen) return 0;
    // Opened again (a sprite opens its picture when it is given it and when it goes on a
    // stage): the headers are read again from where they were, not from where drawing left
    // the stream.
    int32_t start = imageInfo->tag == kTagBmp ? Seek(headerStart, 0) : Seek(0, 1);
    if (start < 0) return 0;
    headerStart = start;
    if (!ReadFileHeader(start) || !ReadInfoHeader()) return 0;
    if (!ReadColorTable(colorCount)) {
        Seek(start, 0); // out of memory: a later Open reads the picture from its start again
        return 0;
    }
    ImageInfo* image = imageInfo;
    image->imageWidth = frameInfo->width;
    image->imageHeight = frameInfo->height;
    image->frames = 1;
    image->tag = kTagBmp;
    image->reserved = 0;
    image->dataSize = frameInfo->frameSize;
    dataOffset = start + fileOffBits;
    return 1;
}

int32_t mImageBMP::Draw(int32_t x, int32_t y, const RECT* clip) {
    if (imageInfo->tag != kTagBmp && !Open()) return -1;
    if (!target) {
        ReportError(kClassImageBMP, kErrBitmap, nullptr);
        return -1;
    }
    const BitmapInfo* t = targetInfo;
    RECT work = clip ? *clip : RECT{0, 0, t->width, t->height};
    work.left = std::max<int32_t>(work.left, 0);
    work.top = std::max<int32_t>(work.top, 0);
    work.right = std::min<int32_t>(work.right, t->width);
    work.bottom = std::min<int32_t>(work.bottom, t->height);
    const FrameInfo* f = frameInfo;
    int64_t left = std::max<int64_t>(work.left, x), top = std::max<int64_t>(work.top, y);
    int64_t right = std::min<int64_t>(work.right, int64_t(x) + f->width);
    int64_t bottom = std::min<int64_t>(work.bottom, int64_t(y) + f->height);
    if (left >= right || top >= bottom) return 0;
    bool drawn = DrawRows(int32_t(top - y), int32_t(bottom - y), int32_t(left - x),
                          int32_t(right - x), int32_t(left), int32_t(top));
    return drawn ? 0 : -1;
}

bool mImageBMP::DrawRows(int32_t top, int32_t bottom, int32_t left, int32_t right, int32_t targetX,
                         int32_t targetY) {
    const BitmapInfo* t = targetInfo;
    const int64_t bits = frameInfo->bitCount;
    // Whole bytes of the same depth are copied; anything else becomes 8-bit indexes.
    bool direct = bits == t->bitCount && bits % 8 == 0 && t->planes == 1;
    if (!direct && t->bitCount != 8) {
        ReportError(kClassImageBMP, kErrBitmap, "Bitmap wrong format");
        return false;
    }
    const int64_t firstByte = left * bits / 8;
    const int32_t bytes = int32_t((right * bits + 7) / 8 - firstByte);
    const int32_t count = right - left;
    // 1- and 4-bit rows whose first visible pixel lies inside a byte: the pixels before it.
    const int32_t lead = int32_t(left * bits % 8 / bits);
    const int32_t pixelBytes = direct ? int32_t(bits / 8) : 1;
    PictureWriter picture(t->topRow, t->rowStep, t->width * pixelBytes, t->height);

    HGLOBAL rowBlock = nullptr, indexBlock = nullptr;
    uint8_t *row = nullptr, *indexes = nullptr;
    bool ok = true;
    if (!direct) {
        row = static_cast<uint8_t*>(NewLockedBlock(&rowBlock, SIZE_T(bytes)));
        indexes = static_cast<uint8_t*>(NewLockedBlock(&indexBlock, SIZE_T(count + lead)));
        BuildConvertTable();
        if (!row || !indexes || (bits > 8 && !convertTable)) {
            ReportError(kClassImageBMP, kErrOutOfMemory, nullptr);
            ok = false;
        }
    }
    // Stored rows in file order: bottom up, unless the file keeps the top row first.
    for (int32_t i = 0; ok && i < bottom - top; i++) {
        int32_t r = topDown ? top + i : bottom - 1 - i;
        int64_t stored = topDown ? r : int64_t(frameInfo->height) - 1 - r;
        int64_t at = dataOffset + stored * stride + firstByte;
        if (i == 0) {
            ok = Seek(int32_t(at), 0) >= 0;
            if (!ok) break;
        } else {
            SkipTo(at);
        }
        int32_t targetRow = targetY + (r - top);
        uint8_t* span = picture.Span(targetRow, targetX * pixelBytes, count * pixelBytes);
        if (!span) break; // cannot happen: the rectangle lies inside the target
        if (!ReadRowBytes(at, direct ? span : row, bytes)) {
            ReportError(kClassImageBMP, kErrFileRead, info->name);
            ok = false;
            break;
        }
        if (!direct) {
            ConvertRow(row, indexes, count + lead, stride);
            CopyBytes(span, indexes + lead, count);
        }
    }
    info->position = int32_t(Offset());
    FreeLockedBlock(&rowBlock);
    FreeLockedBlock(&indexBlock);
    FreeConvertTable();
    return ok;
}

// The n bytes at stream offset `at`, where the stream stands: straight from the buffer when it
// holds them, else through Read.
bool mImageBMP::ReadRowBytes(int64_t at, uint8_t* destination, int32_t n) {
    if (Offset() != at) return false; // the data ends before the row
    if (info->endRead - info->cur >= n) {
        std::memcpy(destination, info->cur, size_t(n)); // a row never overlaps the stream
        info->cur += n;
        return true;
    }
    return Read(destination, n) == n;
}

int32_t mImageBMP::SeekFrame(int32_t, int32_t) {
    if (info->isOpen) Seek(dataOffset, 0); // a stream that could not be opened has told why
    return 0;
}

int32_t mImageBMP::WriteHeader() {
    ReportError(kClassImageBMP, kErrNotImplemented, nullptr);
    return 0;
}

int32_t mImageBMP::WriteFrame(int32_t, int32_t, const RECT*) {
    ReportError(kClassImageBMP, kErrNotImplemented, nullptr);
    return 0;
}

void mImageBMP::MatchPalette() {
    ReportError(kClassImageBMP, kErrNotImplemented, nullptr);
}

int32_t mImageBMP::EnableTransparency(int32_t) {
    return ReportError(kClassImageBMP, kErrNotImplemented, nullptr);
}

int32_t mImageBMP::SetTransparent(int32_t) {
    return ReportError(kClassImageBMP, kErrNotImplemented, nullptr);
}

int32_t mImageBMP::EnableRemap(int32_t) {
    return ReportError(kClassImageBMP, kErrNotImplemented, nullptr);
}
