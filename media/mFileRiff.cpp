// RIFF navigation: the form, chunks inside the current container, nested lists.
#include "media/mFile.h"

#include <algorithm>

namespace {

// File offset just past a chunk whose header stands at `offset`: its size made even, plus 8.
int64_t ChunkEnd(int64_t offset, uint32_t size) {
    return offset + ((int64_t(size) + 1) & ~1LL) + 8;
}

uint32_t Clamp32(int64_t v) {
    return uint32_t(std::min<int64_t>(v, UINT32_MAX));
}

} // namespace

int32_t mFile::OpenRiff(uint32_t form) {
    if (!info->isOpen || !Have(12)) return 0;
    if (GetU32(info->cur) != FourCC("RIFF")) return 0;
    riffLevel = 0;
    chunkEnds[0] = Clamp32(int64_t(GetU32(info->cur + 4)) + 8); // the form stands at offset 0
    if (GetU32(info->cur + 8) != form) return 0;
    info->cur += 12;
    return 1;
}

int32_t mFile::FindChunk(uint32_t id) {
    if (!info->isOpen) return 0;
    for (;;) {
        if (!Have(8)) return 0;
        if (GetU32(info->cur) == id) {
            chunkSize = GetU32(info->cur + 4);
            chunkEnd = Clamp32(ChunkEnd(Offset(info->cur), chunkSize));
            info->cur += 8;
            return 1;
        }
        if (!NextChunk()) return 0;
    }
}

int32_t mFile::NextChunk() {
    if (!info->isOpen || !Have(8)) return 0;
    int64_t end = ChunkEnd(Offset(info->cur), GetU32(info->cur + 4));
    int64_t limit = chunkEnds[std::clamp(riffLevel, 0, kMaxLists)];
    if (limit < end) {
        SeekTo(limit);
        return 0;
    }
    // Every step moves at least one header on, so a search always ends.
    return SeekTo(end) < 0 ? 0 : 1;
}

int32_t mFile::DescendList(uint32_t type) {
    for (;;) {
        if (!FindChunk(FourCC("LIST")) || !Have(4)) return 0;
        if (GetU32(info->cur) == type) {
            if (riffLevel >= kMaxLists) return 0; // the stack of containers is full
            riffLevel = std::max(riffLevel, 0) + 1;
            chunkEnds[riffLevel] = chunkEnd;
            info->cur += 4;
            return 1;
        }
        if (SeekTo(chunkEnd) < 0) return 0; // pass over that list whole
    }
}

int32_t mFile::Ascend() {
    int32_t i = std::clamp(riffLevel, 0, kMaxLists);
    riffLevel = i - 1;
    int32_t result = SeekTo(chunkEnds[i]);
    if (riffLevel < 0) riffLevel = 0;
    return result;
}

int32_t mFile::SkipChunk() {
    return SeekTo(chunkEnd);
}
