// The DCX reader: the page table, and selecting a page with its own header and palette.
#include "media/mImagePCX.h"

#include "media/PcxFormat.h"

#include <climits>
#include <cstring>

namespace {

constexpr uint32_t kTagPcx = 'P' | 'C' << 8 | 'X' << 16;

} // namespace

mImageDCX::mImageDCX() : dcxStart(0), pageCount(0), pageTable{} {
    pageMode = 1;
}

uint32_t mImageDCX::PageOffset(int32_t page) const {
    return GetU32(pageTable + 4 + 4 * page);
}

int32_t mImageDCX::Open() {
    // A stream that could not be opened has told why.
    if (!info->isOpen) return 0;
    // Opened again (as a sprite does on a stage): the table is read again from where it was.
    int32_t start = tableLoaded ? Seek(dcxStart, 0) : Seek(0, 1);
    if (start < 0) return 0;
    dcxStart = start;
    std::memset(pageTable, 0, sizeof pageTable);
    Read(pageTable, pcx::kDcxTableSize);
    if (GetU32(pageTable) != pcx::kDcxMagic) {
        ReportError(kClassImageDCX, kErrFileType, nullptr);
        return 0;
    }
    pageCount = 0;
    while (pageCount < pcx::kDcxMaxPages && PageOffset(pageCount) != 0) pageCount++;
    imageInfo->frames = pageCount;
    tableLoaded = 1;
    SeekFrame(0, 0);
    return 1;
}

int32_t mImageDCX::Draw(int32_t x, int32_t y, const RECT* clip) {
    if (!tableLoaded && !Open()) return 0;
    if (imageInfo->tag != kTagPcx) return -1; // the page's header was refused (reported)
    return mImagePCX::Draw(x, y, clip);
}

// A page whose header is refused (or lies beyond the data) is still selected; it draws
// nothing.
int32_t mImageDCX::SeekFrame(int32_t frame, int32_t origin) {
    if (!tableLoaded && !Open()) return frameInfo->current;
    int64_t n = origin == 1   ? int64_t(frameInfo->current) + frame
                : origin == 2 ? int64_t(pageCount) - frame
                              : int64_t(frame);
    if (n < 0 || n >= pageCount) return frameInfo->current;
    int32_t page = int32_t(n);
    int64_t at = int64_t(dcxStart) + PageOffset(page);
    bool opened = false;
    if (at > INT32_MAX) {
        ReportError(kClassImagePCX, kErrFileType, nullptr);
    } else if (Seek(int32_t(at), 0) >= 0) {
        opened = OpenPage() == 1;
    }
    if (!opened) imageInfo->tag = 0;
    frameInfo->current = page;
    imageInfo->frames = pageCount;
    if (opened) {
        int64_t end =
            page + 1 < pageCount ? int64_t(dcxStart) + PageOffset(page + 1) : DataLength();
        ReadTailPalette(end - pcx::kTailPaletteSize);
    }
    return page;
}

int32_t mImageDCX::WriteHeader() {
    ReportError(kClassImageDCX, kErrNotImplemented, nullptr);
    return 0;
}

int32_t mImageDCX::WriteFrame(int32_t, int32_t, const RECT*) {
    ReportError(kClassImageDCX, kErrNotImplemented, nullptr);
    return -1;
}
