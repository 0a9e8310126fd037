// The PCX reader: the header with its 16 colours, the 256-colour palette at the end, and
// drawing the run-length scan lines into the target.
#include "media/mImagePCX.h"

#include "base/CheckedReader.h"
#include "base/GlobalBlock.h"
#include "media/PcxFormat.h"

#include <algorithm>
#include <climits>

namespace {

constexpr uint32_t kTagPcx = 'P' | 'C' << 8 | 'X' << 16;

// One scan line of `n` bytes into `line`; false when the data ends first. A run that goes
// past the line's end is cut there.
template <class Reader> bool DecodeScanLine(Reader& in, uint8_t* line, int32_t n) {
    int32_t i = 0;
    while (i < n) {
        if (!in.Take(1)) return false;
        uint8_t code = in.Byte();
        if ((code & pcx::kRunFlag) != pcx::kRunFlag) {
            line[i++] = code;
            continue;
        }
        if (!in.Take(1)) return false;
        uint8_t value = in.Byte();
        int32_t count = std::min<int32_t>(code & pcx::kRunCount, n - i);
        FillBytes(line + i, value, count);
        i += count;
    }
    return true;
}

} // namespace

mImagePCX::mImagePCX()
    : pageMode(0), paletteBlock(nullptr), paletteEntries(nullptr), dataOffset(0), scanLineBytes(0),
      bytesPerLine(0) {}

mImagePCX::~mImagePCX() {
    FreeLockedBlock(&paletteBlock);
    paletteEntries = nullptr;
    frameInfo->palette = nullptr;
    if (target) target->useCount--;
    target = nullptr;
    targetInfo = nullptr;
}

int32_t mImagePCX::Open() {
    // A stream that could not be opened has told why.
    if (!info->isOpen) return 0;
    // Opened again (as a sprite does on a stage): the header is read again from where it was.
    if (imageInfo->tag == kTagPcx && Seek(dataOffset - pcx::kHeaderSize, 0) < 0) return 0;
    if (!OpenPage()) return 0;
    if (!pageMode) ReadTailPalette(DataLength() - pcx::kTailPaletteSize);
    return 1;
}

// Refuses, besides a wrong manufacturer or encoding, pictures of no pixels and scan lines too
// short for the picture's width.
int32_t mImagePCX::OpenPage() {
    uint8_t h[pcx::kHeaderSize] = {};
    Read(h, pcx::kHeaderSize);
    dataOffset = int32_t(Offset());
    int32_t width = int32_t(GetU16(h + pcx::kXmaxAt)) - GetU16(h + pcx::kXminAt) + 1;
    int32_t height = int32_t(GetU16(h + pcx::kYmaxAt)) - GetU16(h + pcx::kYminAt) + 1;
    int32_t bits = h[pcx::kBitsAt], planes = h[pcx::kPlanesAt];
    int32_t lineBytes = GetU16(h + pcx::kBytesPerLineAt);
    bool drawable = width > 0 && height > 0 && bits > 0 && planes > 0 &&
                    int64_t(lineBytes) * 8 >= int64_t(width) * bits;
    if (h[pcx::kManufacturerAt] != pcx::kManufacturer || h[pcx::kEncodingAt] != pcx::kRunLength ||
        !drawable) {
        imageInfo->tag = 0;
        ReportError(kClassImagePCX, kErrFileType, nullptr);
        return 0;
    }
    FrameInfo* f = frameInfo;
    f->current = 0;
    f->frameSize = int32_t(std::min<int64_t>(int64_t(height) * lineBytes, INT32_MAX));
    f->delayMs = 0;
    f->width = width;
    f->height = height;
    f->bitCount = bits;
    f->planes = planes;
    f->originX = f->originY = 0;
    f->dirtyLeft = f->dirtyTop = 0;
    f->dirtyRight = width;
    f->dirtyBottom = height;
    bytesPerLine = lineBytes;
    scanLineBytes = planes * lineBytes;
    if (!paletteBlock) {
        paletteEntries = static_cast<RGBQUAD*>(
            NewLockedBlock(&paletteBlock, 256 * sizeof(RGBQUAD), GMEM_MOVEABLE | GMEM_ZEROINIT));
        if (!paletteEntries) {
            imageInfo->tag = 0;
            // A later Open reads the header again.
            Seek(dataOffset - pcx::kHeaderSize, 0);
            ReportError(kClassImagePCX, kErrOutOfMemory, nullptr);
            return 0;
        }
    }
    ReadHeaderColors(h);
    f->palette = paletteEntries;
    f->paletteChanged = 1;
    ImageInfo* image = imageInfo;
    image->frames = 1;
    image->tag = kTagPcx;
    image->imageWidth = width;
    image->imageHeight = height;
    image->dataSize = int32_t(std::min<int64_t>(int64_t(scanLineBytes) * height, INT32_MAX));
    image->reserved = 0;
    return 1;
}

// A two-colour picture whose header gives both colours alike (many writers leave them 0) is
// black and white, as monochrome pictures are shown.
void mImagePCX::ReadHeaderColors(const uint8_t* header) {
    const uint8_t* c = header + pcx::kColorsAt;
    for (int32_t i = 0; i < 16; i++, c += 3) paletteEntries[i] = RGBQUAD{c[2], c[1], c[0], 0};
    const RGBQUAD& a = paletteEntries[0];
    const RGBQUAD& b = paletteEntries[1];
    bool alike = a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
    if (frameInfo->bitCount == 1 && frameInfo->planes == 1 && alike) {
        paletteEntries[0] = RGBQUAD{0, 0, 0, 0};
        paletteEntries[1] = RGBQUAD{255, 255, 255, 0};
    }
}

// Only pictures of 8 bits in one plane have 256 colours; a marker byte that happens to stand
// before the end of a deeper or a 16-colour picture is not taken for a palette.
void mImagePCX::ReadTailPalette(int64_t at) {
    FrameInfo* f = frameInfo;
    int64_t depth = int64_t(f->bitCount) * f->planes;
    uint8_t tail[pcx::kTailPaletteSize];
    if (depth == 8 && at >= dataOffset && at <= INT32_MAX && Seek(int32_t(at), 0) >= 0 &&
        Read(tail, pcx::kTailPaletteSize) == pcx::kTailPaletteSize &&
        tail[0] == pcx::kPaletteMarker) {
        for (int32_t i = 0; i < 256; i++) {
            const uint8_t* c = tail + 1 + 3 * i;
            paletteEntries[i] = RGBQUAD{c[2], c[1], c[0], 0};
        }
    }
    if (depth > 8) {
        f->palette = nullptr;
        f->paletteChanged = 0;
    }
}

bool mImagePCX::Convertible() const {
    int32_t bits = frameInfo->bitCount, planes = frameInfo->planes;
    return (bits == 1 && planes <= 8) || (bits == 4 && planes == 1) ||
           (bits == 8 && (planes == 1 || planes == 3));
}

int32_t mImagePCX::Draw(int32_t x, int32_t y, const RECT* clip) {
    if (imageInfo->tag != kTagPcx && !Open()) return -1;
    if (!target) {
        ReportError(kClassImagePCX, kErrBitmap, nullptr);
        return -1;
    }
    const BitmapInfo* t = targetInfo;
    RECT work = clip ? *clip : RECT{0, 0, t->width, t->height};
    int64_t left = std::max<int32_t>(work.left, 0), top = std::max<int32_t>(work.top, 0);
    int64_t right = std::min<int32_t>(work.right, t->width);
    int64_t bottom = std::min<int32_t>(work.bottom, t->height);
    const FrameInfo* f = frameInfo;
    int64_t firstRow = std::max<int64_t>(top - y, 0), firstCol = std::max<int64_t>(left - x, 0);
    int64_t lastRow = std::min<int64_t>(bottom - y, f->height);
    int64_t lastCol = std::min<int64_t>(right - x, f->width);
    if (firstRow >= lastRow || firstCol >= lastCol) return 0;
    bool drawn = DrawRows(int32_t(firstRow), int32_t(lastRow), int32_t(firstCol), int32_t(lastCol),
                          int32_t(x + firstCol), int32_t(y + firstRow));
    return drawn ? 0 : -1;
}

bool mImagePCX::DrawRows(int32_t firstRow, int32_t lastRow, int32_t firstCol, int32_t lastCol,
                         int32_t targetX, int32_t targetY) {
    const BitmapInfo* t = targetInfo;
    const int32_t bits = frameInfo->bitCount, planes = frameInfo->planes;
    bool direct = bits == 8 && planes == 1 && t->bitCount == 8 && t->planes == 1;
    if (!direct && t->bitCount != 8) {
        ReportError(kClassImagePCX, kErrBitmap, "Bitmap wrong format");
        return false;
    }
    if (!direct && !Convertible()) return true; // a layout without a conversion draws nothing
    const int32_t count = lastCol - firstCol;
    const int32_t startByte = int32_t(int64_t(firstCol) * bits / 8);
    const int32_t taken = int32_t((int64_t(lastCol) * bits + 7) / 8 - startByte);
    // 1- and 4-bit rows whose first visible pixel lies inside a byte: the pixels before it.
    const int32_t lead = int32_t(int64_t(firstCol) * bits % 8 / bits);

    HGLOBAL lineBlock = nullptr, rowBlock = nullptr, indexBlock = nullptr;
    auto* line = static_cast<uint8_t*>(NewLockedBlock(&lineBlock, SIZE_T(scanLineBytes)));
    uint8_t *row = nullptr, *indexes = nullptr;
    bool ok = line != nullptr;
    if (!direct) {
        row = static_cast<uint8_t*>(NewLockedBlock(&rowBlock, SIZE_T(taken) * SIZE_T(planes)));
        indexes = static_cast<uint8_t*>(NewLockedBlock(&indexBlock, SIZE_T(count + lead)));
        BuildConvertTable();
        ok = ok && row && indexes && (bits * planes <= 8 || convertTable);
    }
    if (!ok) ReportError(kClassImagePCX, kErrOutOfMemory, nullptr);
    if (ok) ok = Seek(dataOffset, 0) >= 0;

    PictureWriter picture(t->topRow, t->rowStep, t->width, t->height);
    StreamReader in(this, DataLength());
    for (int32_t r = 0; ok && r < lastRow; r++) {
        if (!DecodeScanLine(in, line, scanLineBytes)) {
            ReportError(kClassImagePCX, kErrFileRead, info->name);
            ok = false;
            break;
        }
        if (r < firstRow) continue;
        uint8_t* span = picture.Span(targetY + (r - firstRow), targetX, count);
        if (!span) break; // cannot happen: the rectangle lies inside the target
        if (direct) {
            CopyBytes(span, line + firstCol, count);
            continue;
        }
        for (int32_t p = 0; p < planes; p++)
            CopyBytes(row + int64_t(p) * taken, line + int64_t(p) * bytesPerLine + startByte,
                      taken);
        ConvertRow(row, indexes, count + lead, taken);
        CopyBytes(span, indexes + lead, count);
    }
    if (info->isOpen) info->position = int32_t(Offset());
    FreeLockedBlock(&lineBlock);
    FreeLockedBlock(&rowBlock);
    FreeLockedBlock(&indexBlock);
    FreeConvertTable();
    return ok;
}

int32_t mImagePCX::SeekFrame(int32_t, int32_t) {
    if (info->isOpen) Seek(dataOffset, 0); // a stream that could not be opened has told why
    return 0;
}

int32_t mImagePCX::WriteHeader() {
    ReportError(kClassImagePCX, kErrNotImplemented, nullptr);
    return 0;
}

int32_t mImagePCX::WriteFrame(int32_t, int32_t, const RECT*) {
    ReportError(kClassImagePCX, kErrNotImplemented, nullptr);
    return -1;
}

void mImagePCX::MatchPalette() {
    ReportError(kClassImagePCX, kErrNotImplemented, nullptr);
}

int32_t mImagePCX::EnableTransparency(int32_t on) {
    ReportError(kClassImagePCX, kErrNotImplemented, nullptr);
    return on;
}

int32_t mImagePCX::SetTransparent(int32_t index) {
    ReportError(kClassImagePCX, kErrNotImplemented, nullptr);
    return index;
}

int32_t mImagePCX::EnableRemap(int32_t on) {
    ReportError(kClassImagePCX, kErrNotImplemented, nullptr);
    return on;
}
