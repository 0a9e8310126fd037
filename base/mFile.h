// The engine's byte stream over a file or a block of memory, for parsers that read in place:
// they call Ensure(n), read the n bytes at `cur` and advance it themselves.
#pragma once

#include "base/bytes.h"
#include "base/mObject.h"
#include "platform/mmsystem.h"

#include <cstdint>

// The stream's public state.
struct FileInfo {
    int32_t isOpen;
    int32_t size;     // length of the open file; extended by Write; 0 for a memory stream
    char* name;       // the stream's copy of the file name; null for a memory stream
    int32_t position; // as recorded by the last Read, Seek, Refill or Write
    uint8_t* cur;     // read pointer
    uint8_t* base;    // buffer address whose file offset is baseOffset
    uint8_t* endRead; // end of the valid bytes
    int32_t inMemory;
    HMMIO handle;
    MMIOINFO* ioInfo;   // the service's buffer record, inside `block`
    uint8_t* area;      // start of the reserve area
    uint8_t* bufStart;  // first byte of the buffer proper
    uint8_t* bufEnd;    // one past the buffer proper
    int32_t baseOffset; // file offset of `base`
    int32_t bufferSize;
    int32_t reserveSize;
};

class mFile : public virtual mObject {
public:
    static constexpr int32_t kDefaultBufferSize = 8192;
    static constexpr int32_t kDefaultReserveSize = 2048;
    static constexpr int32_t kMaxLists = 9; // lists below the RIFF form

    mFile();
    virtual ~mFile();

    void SetBufferSizes(int32_t bufferSize, int32_t reserveSize);
    // 1 open, 0 failed (reported). An open stream is closed first.
    int32_t OpenFile(const char* name, uint32_t flags);
    // A stream over memory that the caller keeps alive and unmoved until Close; always 1.
    int32_t OpenMemory(const void* data, int32_t length);
    void Close();

    // Afterwards at least n bytes lie between cur and bufEnd whenever the data holds them.
    void Ensure(int32_t n) {
        if (info->bufEnd - info->cur < n) info->cur = Refill(info->cur);
    }
    // Ensure(n), then whether n valid bytes of the data lie at cur (false near the end).
    bool Have(int32_t n) {
        Ensure(n);
        return info->endRead - info->cur >= n;
    }
    // The length of the data: the file's size, or the memory block's length.
    int64_t DataLength() const { return info->inMemory ? memLength : info->size; }
    // The file offset of the read pointer.
    int64_t Offset() const { return OffsetOf(info->cur); }
    // Moves forward to `offset` (never back), through refills; stops where the data ends.
    void SkipTo(int64_t offset);
    // Fetches the next stretch, keeping the bytes from keepFrom on in front of it.
    uint8_t* Refill(uint8_t* keepFrom);
    int32_t Read(void* destination, int32_t count);
    int32_t Write(const void* source, int32_t count);
    int32_t Seek(int32_t offset, int32_t whence);
    void UseBuffer(void* buffer, int32_t size, int32_t reserve);

    int32_t OpenRiff(uint32_t form);
    int32_t FindChunk(uint32_t id);
    int32_t NextChunk();
    int32_t DescendList(uint32_t type);
    int32_t Ascend();
    int32_t SkipChunk();

    // Index of the next keyword of `table` (upper case, ended by ""), cur at its value;
    // -1 at the end of the data.
    int32_t ReadKeyword(const char* const* table);

    FileInfo* info;
    FileInfo fileInfo;
    HGLOBAL block;
    int32_t riffLevel;
    uint32_t chunkEnds[kMaxLists + 1];
    uint32_t chunkEnd;
    uint32_t chunkSize;

private:
    int64_t OffsetOf(const uint8_t* p) const { return info->baseOffset + (p - info->base); }
    void EmptyBuffer() { info->cur = info->base = info->endRead = info->bufEnd; }
    uint8_t* RefillMemory(uint8_t* keepFrom);
    void ViewMemory(int32_t offset);
    static int64_t TailLength(const uint8_t* keepFrom, const uint8_t* end);
    void KeepTail(const uint8_t* keepFrom, int64_t n, int32_t offset);
    int32_t SeekOffset(int64_t offset);
    int64_t ContainerEnd() const;
    int32_t SeekForward(int64_t offset);

    // A memory stream reads its block in place; near the end of the block, or for the
    // keyword reader (which writes into what it reads), it reads through a copy of its own.
    const uint8_t* memData = nullptr;
    int32_t memLength = 0;
    HGLOBAL scratch = nullptr;
};
