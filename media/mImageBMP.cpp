// The BMP reader: the file and information headers, the colour masks and table, and drawing
// the visible rows straight from the stream into the target, from stored rows or from
// run-length codes.
#include "media/mImageBMP.h"

#include "base/CheckedReader.h"
#include "base/GlobalBlock.h"
#include "media/BmpFormat.h"
#include "platform/color_cells.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

using pyxle::platform::ColorCell;

constexpr uint32_t kTagBmp = 'B' | 'M' << 8 | 'P' << 16;

bool DrawnDepth(int32_t bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

bool ReadHeaderSize(uint32_t size) {
    return size == uint32_t(bmp::kInfoHeaderSize) || size == uint32_t(bmp::kMaskHeaderSize) ||
           size == uint32_t(bmp::kAlphaMaskHeaderSize) || size == uint32_t(bmp::kV4HeaderSize) ||
           size == uint32_t(bmp::kV5HeaderSize);
}

bool Os2HeaderSize(uint32_t size) {
    return size == uint32_t(bmp::kCoreHeaderSize) || size == uint32_t(bmp::kOs2ShortHeaderSize) ||
           size == uint32_t(bmp::kOs2HeaderSize);
}

// The colour cell of 4-bit red, green and blue: the cells' own layout, without the masks that
// 8-bit channels need.
constexpr uint32_t Cell(uint32_t red, uint32_t green, uint32_t blue) {
    return red << 8 | green << 4 | blue;
}
static_assert(Cell(0xA, 0xB, 0xC) == uint32_t(ColorCell(0xA0, 0xB0, 0xC0)) &&
              Cell(15, 0, 1) == uint32_t(ColorCell(0xFF, 0x0F, 0x1F)));

// The top 4 bits of a channel, or its value spread to 4 bits when it has fewer.
inline uint32_t TopFour(uint32_t value, int32_t bits) {
    if (bits >= 4) return value >> (bits - 4);
    return bits > 0 ? value * 15 / ((1u << bits) - 1) : 0;
}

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

bool mImageBMP::Refuse(const char* kind) {
    ReportError(kClassImageBMP, kErrFileType, kind);
    return false;
}

bool mImageBMP::ReadFileHeader(int32_t start) {
    uint8_t h[bmp::kFileHeaderSize] = {};
    Read(h, bmp::kFileHeaderSize);
    uint32_t offBits = GetU32(h + bmp::kOffBitsAt);
    if (GetU16(h + bmp::kTypeAt) != bmp::kMagic) return Refuse("not a Windows bitmap (no \"BM\")");
    if (int64_t(start) + offBits > INT32_MAX) return Refuse("pixels said to lie past 2 GB");
    fileOffBits = int32_t(offBits);
    return true;
}

// Refuses, besides other header sizes, what the reader cannot draw as the file means it:
// embedded JPEG or PNG pictures, depths other than 1, 4, 8, 16, 24 and 32, layouts that do not
// go with the depth, run-length pictures stored top row first, no pixels, and rows that would
// lie beyond the stream's 32-bit offsets. Each refusal says which kind of file it was.
bool mImageBMP::ReadInfoHeader() {
    uint8_t h[bmp::kLargestHeaderSize] = {};
    Read(h, bmp::kInfoHeaderSize);
    char kind[48];
    const uint32_t size = GetU32(h + bmp::kInfoSizeAt);
    if (Os2HeaderSize(size)) {
        std::snprintf(kind, sizeof kind, "OS/2 bitmap (%u-byte header)", unsigned(size));
        return Refuse(kind);
    }
    if (!ReadHeaderSize(size)) {
        std::snprintf(kind, sizeof kind, "unknown header of %u bytes", unsigned(size));
        return Refuse(kind);
    }
    // The longer headers are read as the 40-byte one that they extend.
    if (size > uint32_t(bmp::kInfoHeaderSize))
        Read(h + bmp::kInfoHeaderSize, int32_t(size) - bmp::kInfoHeaderSize);
    const uint32_t layout = GetU32(h + bmp::kCompressionAt);
    const int32_t bitCount = GetU16(h + bmp::kBitCountAt);
    if (layout == bmp::kJpeg) return Refuse("JPEG picture inside a bitmap");
    if (layout == bmp::kPng) return Refuse("PNG picture inside a bitmap");
    if (!DrawnDepth(bitCount)) {
        std::snprintf(kind, sizeof kind, "%d bits per pixel", int(bitCount));
        return Refuse(kind);
    }
    const bool runs = layout == bmp::kRle8 || layout == bmp::kRle4;
    if ((layout == bmp::kRle8 && bitCount != 8) || (layout == bmp::kRle4 && bitCount != 4) ||
        (layout == bmp::kBitFields && bitCount != 16 && bitCount != 32)) {
        std::snprintf(kind, sizeof kind, "%s at %d bits per pixel",
                      layout == bmp::kBitFields ? "bit fields"
                      : layout == bmp::kRle8    ? "8-bit run-length"
                                                : "4-bit run-length",
                      int(bitCount));
        return Refuse(kind);
    }
    if (layout != bmp::kUncompressed && layout != bmp::kBitFields && !runs) {
        std::snprintf(kind, sizeof kind, "unknown compression %u", unsigned(layout));
        return Refuse(kind);
    }
    int64_t width = int32_t(GetU32(h + bmp::kWidthAt));
    int64_t height = int32_t(GetU32(h + bmp::kHeightAt));
    int64_t rowBytes = bmp::RowBytes(width, bitCount);
    int64_t rows = height < 0 ? -height : height;
    if (width <= 0 || rows <= 0) return Refuse("a picture of no pixels");
    if (rowBytes > (INT32_MAX - int64_t(fileOffBits)) / rows) return Refuse("too large to read");
    if (runs && height < 0) return Refuse("run-length picture stored top row first");
    headerSize = int32_t(size);
    compression = layout;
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
    ReadColorMasks(h);
    uint32_t used = GetU32(h + bmp::kClrUsedAt);
    uint32_t count = std::min<uint32_t>(used ? used : 1u << std::min(bitCount, 8), 256);
    // A table is never taken to run into the rows: writers that leave the count 0 may store
    // fewer entries than the depth allows.
    int64_t room = (int64_t(fileOffBits) - tableStart) / 4;
    if (room >= 0) count = uint32_t(std::min<int64_t>(count, room));
    colorCount = bitCount > 8 ? 0 : int32_t(count);
    return true;
}

// The masks of a deep picture: with bit fields, from the header when it holds them, else from
// the three words after it; otherwise the format's defaults. The colour table (of a paletted
// picture) follows.
void mImageBMP::ReadColorMasks(const uint8_t* header) {
    tableStart = bmp::kFileHeaderSize + headerSize;
    const int32_t bits = frameInfo->bitCount;
    uint32_t* m = colorMasks;
    if (bits == 16) {
        m[0] = bmp::kRedMask16, m[1] = bmp::kGreenMask16, m[2] = bmp::kBlueMask16;
    } else if (bits == 32) {
        m[0] = bmp::kRedMask32, m[1] = bmp::kGreenMask32, m[2] = bmp::kBlueMask32;
    } else {
        m[0] = m[1] = m[2] = 0;
    }
    if (compression == bmp::kBitFields) {
        uint8_t after[bmp::kMaskBytes] = {};
        const uint8_t* at = header + bmp::kRedMaskAt;
        if (headerSize == bmp::kInfoHeaderSize) {
            Read(after, bmp::kMaskBytes);
            tableStart += bmp::kMaskBytes;
            at = after;
        }
        uint32_t red = GetU32(at), green = GetU32(at + 4), blue = GetU32(at + 8);
        if (bits == 16) red &= 0xFFFF, green &= 0xFFFF, blue &= 0xFFFF;
        // No masks at all: the defaults, as writers that leave them out mean.
        if (red | green | blue) m[0] = red, m[1] = green, m[2] = blue;
    }
    for (int32_t c = 0; c < 3; c++) {
        channels[c] = Channel{};
        if (m[c] == 0) continue;
        channels[c].shift = std::countr_zero(m[c]);
        channels[c].bits = 32 - std::countl_zero(m[c]) - channels[c].shift;
    }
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
    const bool runs = compression == bmp::kRle8 || compression == bmp::kRle4;
    bool drawn = runs ? DrawRuns(int32_t(top - y), int32_t(bottom - y), int32_t(left - x),
                                 int32_t(right - x), int32_t(left), int32_t(top))
                      : DrawRows(int32_t(top - y), int32_t(bottom - y), int32_t(left - x),
                                 int32_t(right - x), int32_t(left), int32_t(top));
    return drawn ? 0 : -1;
}

bool mImageBMP::PlainLayout() const {
    if (compression != bmp::kBitFields) return true;
    const bool wide = frameInfo->bitCount == 32;
    return colorMasks[0] == (wide ? bmp::kRedMask32 : bmp::kRedMask16) &&
           colorMasks[1] == (wide ? bmp::kGreenMask32 : bmp::kGreenMask16) &&
           colorMasks[2] == (wide ? bmp::kBlueMask32 : bmp::kBlueMask16);
}

bool mImageBMP::DrawRows(int32_t top, int32_t bottom, int32_t left, int32_t right, int32_t targetX,
                         int32_t targetY) {
    const BitmapInfo* t = targetInfo;
    const int64_t bits = frameInfo->bitCount;
    // Whole bytes of the same depth and layout are copied; anything else becomes 8-bit
    // indexes.
    bool direct = bits == t->bitCount && bits % 8 == 0 && t->planes == 1 && PlainLayout();
    if (!direct && t->bitCount != 8) {
        ReportError(kClassImageBMP, kErrBitmap, "Bitmap wrong format");
        return false;
    }
    // 16-bit pixels of 5 bits each go through the picture source's row converter; other
    // masks and 32-bit pixels through the masks.
    const bool masked = bits == 32 || (bits == 16 && !PlainLayout());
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
        if (direct) continue;
        if (masked) {
            ConvertMaskedRow(row, span, count);
        } else {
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

void mImageBMP::ConvertMaskedRow(const uint8_t* source, uint8_t* destination, int32_t count) const {
    const uint8_t* table = convertTable;
    if (!table) return;
    const bool wide = frameInfo->bitCount == 32;
    const Channel red = channels[0], green = channels[1], blue = channels[2];
    const uint32_t redMask = colorMasks[0], greenMask = colorMasks[1], blueMask = colorMasks[2];
    // The table's cell of each channel's top 4 bits; channels of 4 bits or more give them by
    // one shift.
    if (red.bits >= 4 && green.bits >= 4 && blue.bits >= 4) {
        const int32_t r = red.shift + red.bits - 4, g = green.shift + green.bits - 4,
                      b = blue.shift + blue.bits - 4;
        for (int32_t i = 0; i < count; i++) {
            uint32_t pixel = wide ? GetU32(source + 4 * i) : GetU16(source + 2 * i);
            destination[i] = table[Cell((pixel & redMask) >> r, (pixel & greenMask) >> g,
                                        (pixel & blueMask) >> b)];
        }
        return;
    }
    for (int32_t i = 0; i < count; i++) {
        uint32_t pixel = wide ? GetU32(source + 4 * i) : GetU16(source + 2 * i);
        destination[i] = table[Cell(TopFour((pixel & redMask) >> red.shift, red.bits),
                                    TopFour((pixel & greenMask) >> green.shift, green.bits),
                                    TopFour((pixel & blueMask) >> blue.shift, blue.bits))];
    }
}

// Run-length codes from the first stored row (the bottom one) up to the last visible one. The
// visible columns of the row being decoded gather in a buffer that goes to the target when the
// codes leave the row; pixels that no code reaches are index 0. What lies outside the picture
// (a run past the row's end, a move past its right edge or top) is dropped; codes that end
// before the picture does leave the rows above the last one begun as they were, and are
// reported as a short file is.
bool mImageBMP::DrawRuns(int32_t top, int32_t bottom, int32_t left, int32_t right, int32_t targetX,
                         int32_t targetY) {
    const BitmapInfo* t = targetInfo;
    if (t->bitCount != 8) {
        ReportError(kClassImageBMP, kErrBitmap, "Bitmap wrong format");
        return false;
    }
    const int32_t count = right - left;
    HGLOBAL rowBlock = nullptr;
    auto* row = static_cast<uint8_t*>(NewLockedBlock(&rowBlock, SIZE_T(count)));
    if (!row) {
        ReportError(kClassImageBMP, kErrOutOfMemory, nullptr);
        return false;
    }
    if (Seek(dataOffset, 0) < 0) {
        FreeLockedBlock(&rowBlock);
        return false;
    }
    PictureWriter picture(t->topRow, t->rowStep, t->width, t->height);
    const int64_t height = frameInfo->height, width = frameInfo->width;
    // The visible stored rows, counted from the bottom one.
    const int64_t firstStored = height - bottom, lastStored = height - 1 - top;
    const bool four = compression == bmp::kRle4;
    int64_t x = 0, stored = 0;
    FillBytes(row, 0, count);
    // The row goes to the target when it is visible; the next one starts empty.
    auto nextRow = [&] {
        if (stored >= firstStored) {
            int64_t r = height - 1 - stored;
            uint8_t* span = picture.Span(int32_t(targetY + (r - top)), targetX, count);
            if (span) CopyBytes(span, row, count);
            FillBytes(row, 0, count);
        }
        stored++;
    };
    // n pixels from column x, pixel(i) the i-th: only the visible ones are kept.
    auto put = [&](int32_t n, auto pixel) {
        if (stored < firstStored) return;
        int64_t begin = std::max<int64_t>(x, left), end = std::min<int64_t>(x + n, right);
        for (int64_t c = begin; c < end; c++) row[c - left] = uint8_t(pixel(int32_t(c - x)));
    };
    StreamReader in(this, DataLength());
    bool ended = false, cut = false;
    while (!ended && stored <= lastStored) {
        if (!in.Take(2)) {
            // Codes that end with the top row drawn to its end lack only their end mark.
            cut = !(stored == height - 1 && x >= width);
            break;
        }
        const uint8_t n = in.Byte(), code = in.Byte();
        if (n > 0) { // a run
            put(n, [&](int32_t i) { return four ? (i & 1 ? code & 15 : code >> 4) : code; });
            x += n;
            continue;
        }
        if (code == bmp::kEndOfLine) {
            nextRow();
            x = 0;
        } else if (code == bmp::kEndOfPicture) {
            ended = true;
        } else if (code == bmp::kDelta) {
            if (!in.Take(2)) {
                cut = true;
                break;
            }
            const uint8_t dx = in.Byte(), dy = in.Byte();
            for (int32_t k = 0; k < dy && stored <= lastStored; k++) nextRow();
            x += dx;
        } else { // a literal stretch of `code` pixels, padded to a whole word
            const int32_t bytes = four ? (code + 1) / 2 : code;
            uint8_t p[255];
            if (!in.CopyTo(p, bytes)) {
                cut = true;
                break;
            }
            put(code,
                [&](int32_t i) { return four ? (i & 1 ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]; });
            x += code;
            if ((bytes & 1) && in.Take(1)) in.Byte();
        }
    }
    // The row begun is drawn as far as it goes; after the end mark, the rows above it are
    // empty.
    if (stored <= lastStored) nextRow();
    while (ended && stored <= lastStored) nextRow();
    info->position = int32_t(Offset());
    FreeLockedBlock(&rowBlock);
    if (cut) {
        ReportError(kClassImageBMP, kErrFileRead, info->name);
        return false;
    }
    return true;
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
