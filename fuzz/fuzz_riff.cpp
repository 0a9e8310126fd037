// RIFF navigation over arbitrary bytes, on memory and file streams.
#include "fuzz/FuzzStreams.h"

namespace {

// Walks the containers as the readers do: every chunk of a level, lists entered and left.
void Walk(mFile& f, int depth, size_t size, size_t* steps) {
    for (;;) {
        if (++*steps > size + 64) std::abort(); // every step passes a header of 8 bytes
        if (!f.Have(12)) return;
        uint32_t id = GetU32(f.info->cur), type = GetU32(f.info->cur + 8);
        if (id == FourCC("LIST") && depth < 12) {
            if (f.DescendList(type)) {
                Walk(f, depth + 1, size, steps);
                f.Ascend();
                continue;
            }
            return;
        }
        if (!f.NextChunk()) return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TestResetPlatform();
    FuzzStreams streams(data, size);
    for (bool file : {false, true}) {
        mFile f;
        streams.Open(f, file);
        uint32_t form = size >= 12 ? GetU32(data + 8) : FourCC("AVI ");
        if (f.OpenRiff(form)) {
            size_t steps = 0;
            Walk(f, 0, size, &steps);
            if (f.riffLevel < 0 || f.riffLevel > mFile::kMaxLists) std::abort();
            f.Seek(12, 0);
            if (f.FindChunk(FourCC("fmt "))) f.SkipChunk();
            f.FindChunk(FourCC("data"));
            f.Seek(12, 0);
            while (f.DescendList(FourCC("movi"))) {
                if (++steps > 2 * size + 64) std::abort();
            }
        }
        f.Close();
    }
    TestResetPlatform();
    return 0;
}
