// ReadKeyword over arbitrary text, on memory and file streams, with the usual and small buffers.
#include "fuzz/FuzzStreams.h"

namespace {

const char* const kTable[] = {"FRAME", "NOP", "END", "ENDCYCLE", ":", "X", "SPEED", ""};

void ReadAll(mFile& stream, size_t size) {
    size_t calls = 0;
    while (stream.ReadKeyword(kTable) >= 0) {
        // Every call moves on by at least one character.
        if (++calls > size + 1) std::abort();
        volatile size_t length = std::strlen(reinterpret_cast<const char*>(stream.info->cur));
        if (length > 80) std::abort(); // a value is cut at 80 characters
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TestResetPlatform();
    FuzzStreams streams(data, size);
    const int32_t sizes[][2] = {{8192, 2048}, {256, 160}, {16, 8}};
    for (bool file : {false, true}) {
        for (const auto& s : sizes) {
            if (!file && s[0] != 8192) continue;
            mFile stream;
            stream.SetBufferSizes(s[0], s[1]);
            streams.Open(stream, file);
            ReadAll(stream, size);
            stream.Close();
        }
    }
    TestResetPlatform();
    return 0;
}
