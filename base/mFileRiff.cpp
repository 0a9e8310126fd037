// RIFF navigation: the form, chunks inside the current container, nested lists.
#include "base/mFile.h"

#include "base/CheckedReader.h"

#include <algorithm>

namespace {

// File offset just past a chunk whose header stands at `offset`: its size made even, plus 8.
int64_t ChunkEnd(int64_t offset, uint32_t size) {
    return offset + ((int64_t(size) + 1) & ~1LL) + 8;
}

uint32_t Clamp32(int64_t v) {
    return uint32_t(std::min<int64_t>(v, UINT32_MAX));
}

// The valid data from the read pointer on, with at least n bytes buffered where it holds them.
SpanReader Ahead(mFile& stream, int32_t n) {
    stream.Ensure(n);
    return SpanReader(stream.info->cur, stream.info->endRead);
}

// The id and the size of the chunk header at the read pointer, which stays there; false when
// the data ends first.
bool PeekHeader(mFile& stream, uint32_t* id, uint32_t* size) {
    SpanReader in = Ahead(stream, 8);
    if (!in.Take(8)) return false;
    *id = in.Dword();
    *size = in.Dword();
    return true;
}

} // namespace

// Navigation only moves forward inside the current container: inside a list a chunk is found
// only where its header lies inside it, a list ends no later than its parent, and leaving a chunk
// or a list never seeks back over bytes already passed.
int64_t mFile::ContainerEnd() const {
    return chunkEnds[std::clamp(riffLevel, 0, kMaxLists)];
}

int32_t mFile::SeekForward(int64_t offset) {
    int64_t here = Offset();
    return here >= offset ? int32_t(std::min<int64_t>(here, INT32_MAX)) : SeekOffset(offset);
}

int32_t mFile::OpenRiff(uint32_t form) {
    if (!info->isOpen) return 0;
    SpanReader in = Ahead(*this, 12);
    if (!in.Take(12) || in.Dword() != FourCC("RIFF")) return 0;
    riffLevel = 0;
    chunkEnds[0] = Clamp32(int64_t(in.Dword()) + 8); // the form stands at offset 0
    if (in.Dword() != form) return 0;
    info->cur += 12;
    return 1;
}

int32_t mFile::FindChunk(uint32_t id) {
    if (!info->isOpen) return 0;
    for (;;) {
        uint32_t found, size;
        // Inside a list, only headers that lie inside it count. The form's own size is not
        // held against its first chunks: writers of streamed files leave it 0.
        if (riffLevel > 0 && Offset() + 8 > ContainerEnd()) return 0;
        if (!PeekHeader(*this, &found, &size)) return 0;
        if (found == id) {
            chunkSize = size;
            chunkEnd = Clamp32(ChunkEnd(Offset(), chunkSize));
            info->cur += 8;
            return 1;
        }
        if (!NextChunk()) return 0;
    }
}

int32_t mFile::NextChunk() {
    uint32_t id, size;
    if (!info->isOpen || !PeekHeader(*this, &id, &size)) return 0;
    int64_t end = ChunkEnd(Offset(), size);
    int64_t limit = ContainerEnd();
    if (limit < end) {
        SeekForward(limit);
        return 0;
    }
    // Every step moves at least one header on, so a search always ends.
    return SeekOffset(end) < 0 ? 0 : 1;
}

int32_t mFile::DescendList(uint32_t type) {
    for (;;) {
        if (!FindChunk(FourCC("LIST"))) return 0;
        SpanReader in = Ahead(*this, 4);
        if (!in.Take(4)) return 0;
        if (in.Dword() == type) {
            if (riffLevel >= kMaxLists) return 0; // the stack of containers is full
            uint32_t parentEnd = uint32_t(ContainerEnd());
            riffLevel = std::max(riffLevel, 0) + 1;
            chunkEnds[riffLevel] = std::min(chunkEnd, parentEnd);
            info->cur += 4;
            return 1;
        }
        if (SeekOffset(chunkEnd) < 0) return 0; // pass over that list whole
    }
}

int32_t mFile::Ascend() {
    int32_t i = std::clamp(riffLevel, 0, kMaxLists);
    riffLevel = i - 1;
    int32_t result = SeekForward(chunkEnds[i]);
    if (riffLevel < 0) riffLevel = 0;
    return result;
}

int32_t mFile::SkipChunk() {
    return SeekOffset(chunkEnd);
}
