// Opening, buffering, reading, writing and seeking of the engine's byte stream.
#include "base/mFile.h"

#include "base/GlobalBlock.h"
#include "platform/kernel.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t RoundUp4(int32_t n) {
    return n <= 0 ? 0 : int32_t((int64_t(n) + 3) & ~3LL);
}

// Keeps the buffer record that follows the name aligned for its pointers.
constexpr int64_t NameRoom(size_t length) {
    return int64_t((length + 8) & ~size_t(7));
}

const uint8_t kNoData[1] = {0};

} // namespace

mFile::mFile()
    : info(&fileInfo), fileInfo{}, block(nullptr), riffLevel(0), chunkEnds{}, chunkEnd(0),
      chunkSize(0) {
    SetBufferSizes(kDefaultBufferSize, kDefaultReserveSize);
}

mFile::~mFile() {
    if (info->isOpen) {
        ReportWarning(kClassFile, kErrFileNotClosed, info->name);
        Close();
    }
}

void mFile::SetBufferSizes(int32_t bufferSize, int32_t reserveSize) {
    if (info->isOpen) return;
    info->bufferSize = RoundUp4(bufferSize);
    if (info->bufferSize == 0) info->bufferSize = kDefaultBufferSize;
    info->reserveSize = RoundUp4(reserveSize);
    if (info->reserveSize == 0) info->reserveSize = kDefaultReserveSize;
}

int32_t mFile::OpenFile(const char* name, uint32_t flags) {
    if (info->isOpen) Close();
    if (!name) {
        ReportError(kClassFile, kErrFileOpen, nullptr);
        return 0;
    }
    size_t length = std::strlen(name);
    int64_t room = NameRoom(length);
    int64_t total =
        int64_t(info->bufferSize) + info->reserveSize + room + int64_t(sizeof(MMIOINFO));
    block = total <= INT32_MAX ? GlobalAlloc(GMEM_FIXED, SIZE_T(total)) : nullptr;
    if (!block) {
        ReportError(kClassFile, kErrOutOfMemory, name);
        return 0;
    }
    auto* memory = static_cast<uint8_t*>(GlobalLock(block));
    if (!memory) {
        ReportError(kClassFile, kErrMemLock, name);
        GlobalFree(block);
        block = nullptr;
        return 0;
    }
    info->ioInfo = reinterpret_cast<MMIOINFO*>(memory + room);
    info->handle = mmioOpenA(const_cast<char*>(name), nullptr, flags);
    LONG size = info->handle ? mmioSeek(info->handle, 0, SEEK_END) : -1;
    if (size < 0) {
        // No such file, no regular file, or one too large for 32-bit offsets.
        ReportError(kClassFile, kErrFileOpen, name);
        if (info->handle) mmioClose(info->handle, 0);
        FreeLockedBlock(&block);
        int32_t bufferSize = info->bufferSize, reserveSize = info->reserveSize;
        fileInfo = FileInfo{};
        info->bufferSize = bufferSize;
        info->reserveSize = reserveSize;
        return 0;
    }
    std::memcpy(memory, name, length + 1);
    info->name = reinterpret_cast<char*>(memory);
    info->size = size;
    mmioSeek(info->handle, 0, SEEK_SET);

    info->position = 0;
    info->baseOffset = 0;
    info->area = reinterpret_cast<uint8_t*>(info->ioInfo + 1);
    info->bufStart = info->area + info->reserveSize;
    info->bufEnd = info->bufStart + info->bufferSize;
    info->isOpen = 1;
    mmioSetBuffer(info->handle, reinterpret_cast<char*>(info->bufStart), info->bufferSize, 0);
    mmioGetInfo(info->handle, info->ioInfo, 0);
    EmptyBuffer();
    info->inMemory = 0;
    return 1;
}

int32_t mFile::OpenMemory(const void* data, int32_t length) {
    if (info->isOpen) Close();
    memData = data ? static_cast<const uint8_t*>(data) : kNoData;
    memLength = data && length > 0 ? length : 0;
    ViewMemory(0);
    info->position = 0;
    info->isOpen = 1;
    info->inMemory = 1;
    return 1;
}

// The block itself as the buffer; the byte past its end stands for a short last buffer.
// Nothing is ever written through this view.
void mFile::ViewMemory(int32_t offset) {
    auto* data = const_cast<uint8_t*>(memData);
    info->area = info->bufStart = info->base = data;
    info->endRead = data + memLength;
    info->bufEnd = info->endRead + 1;
    info->baseOffset = 0;
    info->cur = data + offset;
}

void mFile::Close() {
    if (info->isOpen && !info->inMemory) mmioClose(info->handle, 0);
    FreeLockedBlock(&block);
    FreeLockedBlock(&scratch);
    memData = nullptr;
    memLength = 0;
    fileInfo = FileInfo{};
    SetBufferSizes(kDefaultBufferSize, kDefaultReserveSize);
}

// Bytes from keepFrom up to end; 0 when there is nothing to keep.
int64_t mFile::TailLength(const uint8_t* keepFrom, const uint8_t* end) {
    if (!keepFrom) return 0;
    return std::max<int64_t>(int64_t(uintptr_t(end)) - int64_t(uintptr_t(keepFrom)), 0);
}

// Moves the n bytes before the buffer's end just in front of the buffer proper, where the next
// bytes of the data will follow them. A tail longer than the reserve area is dropped.
void mFile::KeepTail(const uint8_t* keepFrom, int64_t n, int32_t offset) {
    if (n <= 0) return;
    if (n > info->bufStart - info->area) {
        ReportError(kClassFile, kErrValueOutOfRange, "Wrap Block");
        return; // the tail is lost; reading goes on with the new data
    }
    std::memmove(info->bufStart - n, keepFrom, size_t(n));
    info->base = info->bufStart - n;
    info->baseOffset = int32_t(offset - n);
}

uint8_t* mFile::Refill(uint8_t* keepFrom) {
    if (!info->isOpen) {
        ReportError(kClassFile, kErrFileRead, info->name);
        return nullptr;
    }
    if (info->inMemory) return RefillMemory(keepFrom);

    int32_t off = int32_t(OffsetOf(info->endRead)); // where the file stands
    // Only valid bytes are kept: past endRead a short last buffer holds stale bytes, which
    // would otherwise pass for data and move every offset back.
    int64_t n = TailLength(keepFrom, info->endRead);
    info->base = info->bufStart;
    info->baseOffset = off;
    KeepTail(keepFrom, n, off);
    if (mmioAdvance(info->handle, info->ioInfo, MMIO_READ) != 0)
        ReportError(kClassFile, kErrFileRead, info->name);
    info->ioInfo->pchNext = info->ioInfo->pchEndRead;
    info->endRead = reinterpret_cast<uint8_t*>(info->ioInfo->pchEndRead);
    info->position = info->baseOffset;
    info->cur = info->base;
    return info->cur;
}

// A memory stream past the end of its in-place view reads through a copy of its own, laid out
// as a file stream's reserve area and buffer and filled from the block as a file would be.
uint8_t* mFile::RefillMemory(uint8_t* keepFrom) {
    if (!scratch) {
        scratch = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT,
                              SIZE_T(info->reserveSize) + SIZE_T(info->bufferSize));
        if (!scratch) {
            ReportError(kClassFile, kErrOutOfMemory, nullptr);
            return info->cur;
        }
    }
    auto* area = static_cast<uint8_t*>(GlobalLock(scratch));
    GlobalUnlock(scratch); // a fixed block stays where it is

    // Only valid bytes are kept: the in-place view's last buffer byte lies past the block.
    int32_t off = int32_t(OffsetOf(info->endRead));
    int64_t n = TailLength(keepFrom, info->endRead);
    if (n > info->reserveSize || n > info->endRead - info->area) {
        ReportError(kClassFile, kErrValueOutOfRange, "Wrap Block");
        n = 0;
    }
    // The tail may already lie in the scratch copy: move it before the view changes.
    std::memmove(area + info->reserveSize - n, keepFrom ? keepFrom : area, size_t(n));
    info->area = area;
    info->bufStart = area + info->reserveSize;
    info->bufEnd = info->bufStart + info->bufferSize;
    info->base = info->bufStart - n;
    info->baseOffset = int32_t(off - n);
    int32_t got = std::clamp(memLength - off, 0, info->bufferSize);
    if (got > 0) std::memcpy(info->bufStart, memData + off, size_t(got));
    info->endRead = info->bufStart + got;
    info->position = info->baseOffset;
    info->cur = info->base;
    return info->cur;
}

void mFile::SkipTo(int64_t offset) {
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

int32_t mFile::Read(void* destination, int32_t count) {
    if (!info->isOpen) {
        ReportError(kClassFile, kErrFileRead, info->name);
        return 0;
    }
    if (count <= 0 || !destination) return 0;
    auto* out = static_cast<uint8_t*>(destination);
    int64_t avail = std::max<int64_t>(info->endRead - info->cur, 0);
    if (avail == 0 && info->bufEnd != info->endRead) return -1;
    int32_t left = count;
    while (left > avail) {
        if (avail > 0) std::memcpy(out, info->cur, size_t(avail));
        out += avail;
        left -= int32_t(avail);
        info->cur += avail;
        Refill(nullptr);
        avail = std::max<int64_t>(info->endRead - info->cur, 0);
        if (avail == 0) {
            info->position = int32_t(Offset());
            return count - left;
        }
    }
    std::memcpy(out, info->cur, size_t(left));
    info->cur += left;
    info->position = int32_t(Offset());
    return count;
}

int32_t mFile::Write(const void* source, int32_t count) {
    if (!info->isOpen) {
        ReportError(kClassFile, kErrFileWrite, info->name);
        return 0;
    }
    if (info->inMemory) return -1; // a memory block is never written
    LONG n = mmioWrite(info->handle, static_cast<const char*>(source), count);
    if (n <= 0) return n;
    // Straight to the file, past the read buffer.
    info->baseOffset += n;
    info->position = info->baseOffset;
    info->size = std::max(info->size, info->baseOffset);
    return n;
}

int32_t mFile::SeekOffset(int64_t offset) {
    if (offset < 0 || offset > INT32_MAX) {
        ReportError(kClassFile, kErrFileSeek, info->name);
        return -1;
    }
    return Seek(int32_t(offset), 0);
}

int32_t mFile::Seek(int32_t offset, int32_t whence) {
    if (!info->isOpen) {
        ReportError(kClassFile, kErrFileSeek, info->name);
        return -1;
    }
    int64_t target = offset;
    if (whence == 1)
        target += Offset();
    else if (whence == 2)
        target += info->size;
    bool outside = target < 0 || target > (info->inMemory ? memLength : INT32_MAX);
    if (outside) {
        ReportError(kClassFile, kErrFileSeek, info->name);
        return -1;
    }
    if (target >= info->baseOffset && target < OffsetOf(info->endRead)) {
        info->position = int32_t(target);
        info->cur = info->base + (target - info->baseOffset);
        return int32_t(target);
    }
    if (info->inMemory) {
        ViewMemory(int32_t(target));
        info->position = int32_t(target);
        return int32_t(target);
    }
    LONG size = info->ioInfo->cchBuffer;
    mmioSetInfo(info->handle, info->ioInfo, 0);
    LONG at = mmioSeek(info->handle, int32_t(target), SEEK_SET);
    if (at < 0) {
        ReportError(kClassFile, kErrFileSeek, info->name);
        return -1;
    }
    info->baseOffset = at;
    mmioSetBuffer(info->handle, reinterpret_cast<char*>(info->bufStart), size, 0);
    mmioGetInfo(info->handle, info->ioInfo, 0);
    info->position = int32_t(target);
    EmptyBuffer();
    return int32_t(target);
}

void mFile::UseBuffer(void* buffer, int32_t size, int32_t reserve) {
    // Only a file stream can read straight into a caller's buffers.
    if (!info->isOpen || info->inMemory) return;
    mmioSetInfo(info->handle, info->ioInfo, 0);
    if (info->endRead != info->cur) {
        info->position = int32_t(Offset());
        LONG at = mmioSeek(info->handle, info->position, SEEK_SET);
        if (at < 0) {
            ReportError(kClassFile, kErrFileSeek, info->name);
            return;
        }
        info->baseOffset = at;
    } else {
        info->baseOffset = int32_t(OffsetOf(info->endRead));
    }
    if (!buffer) {
        info->area = reinterpret_cast<uint8_t*>(info->ioInfo + 1);
        size = info->bufferSize;
        reserve = info->reserveSize;
    } else {
        info->area = static_cast<uint8_t*>(buffer);
        size = std::max(size, 0);
        reserve = std::max(reserve, 0);
    }
    info->bufStart = info->area + reserve;
    info->bufEnd = info->bufStart + size;
    mmioSetBuffer(info->handle, reinterpret_cast<char*>(info->bufStart), size, 0);
    mmioGetInfo(info->handle, info->ioInfo, 0);
    EmptyBuffer();
}
