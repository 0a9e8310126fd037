// The picture source's records, its target, its option setters and the row converter of the
// deep-picture readers.
#include "media/mImageBitmap.h"

#include "base/GlobalBlock.h"
#include "platform/color_cells.h"
#include "platform/kernel.h"

using pyxle::platform::ColorCell;
using pyxle::platform::ColorCell555;
using pyxle::platform::FillColorCells;
using pyxle::platform::kColorCells;

mImageBitmap::mImageBitmap()
    : imageInfo(&fileRecord), frameInfo(&frameRecord), targetInfo(nullptr), target(nullptr),
      remapNeeded(0), fileRecord{}, frameRecord{}, convertTable(nullptr) {
    // This has to follow the initialiser list, which zeroes frameRecord: a current of 0 would
    // already name the first frame.
    frameInfo->current = -1;
}

// A table a reader left behind is freed; everything else belongs to the readers.
mImageBitmap::~mImageBitmap() {
    FreeConvertTable();
}

mBitmap* mImageBitmap::CreateBitmap(int32_t useOwnDepth) {
    // A tag other than 0 means the header has been read, so an open picture is not opened a second
    // time.
    if (imageInfo->tag == 0 && !Open()) return nullptr;
    int32_t depth = useOwnDepth ? frameInfo->bitCount : 8;
    auto* bitmap = new mBitmap();
    if (!bitmap->Create(frameInfo->width, frameInfo->height, depth)) {
        delete bitmap;
        return nullptr;
    }
    // The colours go in before Draw, since a conversion table for this target is filled by asking
    // it for its nearest colours.
    bitmap->SetColors(frameInfo->palette, 0, 256);

    // The caller's target is set aside and put back below. That second SetTarget also takes back
    // the use counted for the new bitmap.
    mBitmap* kept = target;
    SetTarget(bitmap);
    Draw(0, 0, nullptr);
    // The top-left pixel becomes the key: the low byte of the word at topRow.
    const BitmapInfo* made = bitmap->info;
    bool hasPixels = made->width > 0 && made->height > 0 && made->stride > 0;
    bitmap->SetTransparent(hasPixels ? made->topRow[0] : 0);
    SetTarget(kept);
    return bitmap;
}

// The old target is released before the new one is counted, so setting the same bitmap again
// leaves its count unchanged. A conversion table built for the former target stays until
// BuildConvertTable or FreeConvertTable runs.
int32_t mImageBitmap::SetTarget(mBitmap* bitmap) {
    if (target) target->useCount--;
    if (bitmap) {
        bitmap->useCount++;
        targetInfo = bitmap->info;
        target = bitmap;
    } else {
        targetInfo = nullptr;
        target = nullptr;
    }
    return 1;
}

int32_t mImageBitmap::SetAutoAdvance(int32_t on) {
    frameInfo->autoAdvance = on;
    return on;
}

int32_t mImageBitmap::EnableTransparency(int32_t on) {
    frameInfo->transparent = on;
    return on;
}

int32_t mImageBitmap::SetTransparent(int32_t index) {
    frameInfo->transparent = 1;
    frameInfo->transparentIndex = uint32_t(index);
    return index;
}

int32_t mImageBitmap::EnableRemap(int32_t on) {
    frameInfo->remap = on;
    return on;
}

RECT mImageBitmap::DrawnArea(int32_t) {
    return RECT{0, 0, frameInfo->width, frameInfo->height};
}

void mImageBitmap::FreeConvertTable() {
    FreeLockedBlock(&convertBlock);
    convertTable = nullptr;
}

// The old table goes first, so each early return leaves convertTable null, which ConvertRow takes
// as no conversion. Depth counts all planes: 3 planes of 8 bits make 24 and need a table for an
// 8-bit target, while 4 planes of 1 bit make 4 and need none.
void mImageBitmap::BuildConvertTable() {
    FreeConvertTable();
    int64_t sourceDepth = int64_t(frameInfo->bitCount) * frameInfo->planes;
    if (sourceDepth <= 8 || !target) return;
    int64_t targetDepth = int64_t(targetInfo->bitCount) * targetInfo->planes;
    if (targetDepth > 8) return;
    convertBlock = GlobalAlloc(GMEM_MOVEABLE, kColorCells);
    if (!convertBlock) return;
    convertTable = static_cast<uint8_t*>(GlobalLock(convertBlock));
    if (!convertTable) {
        FreeConvertTable();
        return;
    }
    // The nearest colours are looked up once per cell here, so the table must be built again when
    // the target or its colours change.
    FillColorCells(convertTable, [this](uint8_t red, uint8_t green, uint8_t blue) {
        RGBQUAD color{blue, green, red, 0};
        return target->NearestColor(&color);
    });
}

// Deep rows need the table from BuildConvertTable; without it the destination is left untouched.
void mImageBitmap::ConvertRow(const uint8_t* source, uint8_t* destination, int32_t count,
                              int32_t planeStride) {
    if (!source || !destination || count <= 0) return;
    const uint8_t* table = convertTable;
    int32_t planes = frameInfo->planes;
    switch (frameInfo->bitCount) {
    case 1: {
        // An index has 8 bits, so planes past the eighth are ignored.
        int32_t used = planes < 1 ? 1 : planes > 8 ? 8 : planes;
        for (int32_t i = 0; i < count; i++) {
            // The leftmost pixel sits in the highest bit: pixel 10 is bit 5 of byte 1. Plane j
            // supplies bit j of the index.
            int32_t bit = 7 - (i & 7);
            const uint8_t* byte = source + (i >> 3);
            uint8_t index = 0;
            for (int32_t j = 0; j < used; j++)
                index |= uint8_t(((byte[int64_t(j) * planeStride] >> bit) & 1) << j);
            destination[i] = index;
        }
        return;
    }
    case 4:
        for (int32_t i = 0; i < count; i++) {
            // The even pixel is the high half of the byte: pixel 5 is the low half of byte 2.
            uint8_t byte = source[i >> 1];
            destination[i] = (i & 1) ? byte & 15 : byte >> 4;
        }
        return;
    case 8:
        if (planes == 1) {
            CopyBytes(destination, source, count);
        } else if (planes == 3 && table) {
            // The row holds all its reds, then greens, then blues, each run planeStride bytes
            // after the last.
            const uint8_t* green = source + planeStride;
            const uint8_t* blue = green + planeStride;
            for (int32_t i = 0; i < count; i++)
                destination[i] = table[ColorCell(source[i], green[i], blue[i])];
        }
        return;
    case 16:
        // 5 bits each, red highest.
        if (!table) return;
        for (int32_t i = 0; i < count; i++)
            destination[i] = table[ColorCell555(GetU16(source + 2 * i))];
        return;
    case 24:
        if (!table) return;
        for (int32_t i = 0; i < count; i++) {
            // Pixels are stored blue, green, red, so red is p[2].
            const uint8_t* p = source + 3 * i;
            destination[i] = table[ColorCell(p[2], p[1], p[0])];
        }
        return;
    // Other depths, 32 bits among them, write nothing.
    default:
        return;
    }
}
