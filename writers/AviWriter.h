// AVI files made for tests: video streams of 8-bit pictures (run-length or uncompressed) with
// their palette or of uncompressed 16-, 24- and 32-bit pictures, audio streams of PCM bytes, the
// movie's chunks in order (optionally inside "rec " lists), palette-change chunks, and an index;
// every number settable so that a test can make it lie.
#pragma once

#include "media/AviFormat.h"
#include "writers/Rle8Writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace avifix {

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
inline void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

struct Stream {
    uint32_t type = avi::kVideoStream;
    uint32_t handler = FourCC("MRLE");
    uint16_t priority = 0;
    uint32_t initialFrames = 0;
    uint32_t length = 0;
    uint32_t suggestedBufferSize = 0;
    std::vector<uint8_t> format; // the "strf" contents
    int64_t formatSize = -1;     // the "strf" chunk's stated size; -1: format.size()
};

// One chunk of the movie: an identifier and its contents.
struct Chunk {
    uint32_t id;
    std::vector<uint8_t> data;
    bool keyFrame = false;
    int64_t size = -1; // the stated size; -1: data.size()
};

struct Movie {
    uint32_t microSecPerFrame = 100000;
    uint32_t flags = avi::kHasIndex;
    int64_t totalFrames = -1; // -1: the video chunks of the chosen stream 0
    int64_t streamCount = -1; // -1: streams.size()
    int32_t width = 8;
    int32_t height = 6;
    std::vector<Stream> streams;
    std::vector<Chunk> chunks;
    bool recordLists = false; // each chunk inside a "rec " list of its own
    bool index = true;
    std::vector<uint8_t> indexBytes; // instead of the index made from the chunks, if not empty
};

// A BITMAPINFOHEADER of an 8-bit picture with `colors` entries of the palette i -> (i, 255-i,
// i/2), or of the given colours.
std::vector<uint8_t> VideoFormat(int32_t width, int32_t height, uint32_t compression,
                                 int32_t colors = 256, uint8_t shift = 0);

// How the pixels of a deep (16-, 24- or 32-bit) uncompressed picture are stored.
enum class DeepLayout { Rgb555, Rgb565, Bgr24, Bgrx32 };
uint16_t BitsOf(DeepLayout layout);

// A BITMAPINFOHEADER of a deep uncompressed picture: BI_RGB, or for 5-6-5 BI_BITFIELDS with its
// three masks after the header.
std::vector<uint8_t> DeepVideoFormat(int32_t width, int32_t height, DeepLayout layout);

// A picture of 24-bit colours, 0xRRGGBB, row 0 the top row.
struct DeepPicture {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t At(int32_t x, int32_t y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

// The picture's rows as the layout stores them, each padded to 4 bytes with `pad`, bottom row
// first unless `topDown`.
std::vector<uint8_t> DeepRows(const DeepPicture& p, DeepLayout layout, bool topDown,
                              uint8_t pad = 0);

// A movie of one uncompressed deep video stream (handler `handler`) whose frame k is
// pictures[k], its rows top-down when `topDown` (the format's height negative).
Movie DeepMovie(const std::vector<DeepPicture>& pictures, DeepLayout layout, bool topDown,
                uint32_t handler = 0);

// Picture k of a small deep animation: a colour ramp over the picture, with a white bar that
// moves one pixel a frame.
DeepPicture ColorRamp(int32_t width, int32_t height, int32_t k);

// A PCM WAVEFORMATEX.
std::vector<uint8_t> AudioFormat(uint32_t rate = 22050, uint16_t channels = 1, uint16_t bits = 8);

// A palette-change record for entries first .. first + colors.size() - 1 (red, green, blue).
std::vector<uint8_t> PaletteChange(uint8_t first, const std::vector<uint32_t>& rgb);

class Writer {
public:
    std::vector<uint8_t> bytes;

    void Tag(uint32_t id) { Put32(bytes, id); }
    size_t OpenList(uint32_t id, uint32_t type) {
        size_t at = bytes.size();
        Tag(id);
        Put32(bytes, 0);
        Tag(type);
        return at;
    }
    void CloseList(size_t at) { Set32(bytes, at + 4, uint32_t(bytes.size() - at - 8)); }
    void PutChunk(uint32_t id, const std::vector<uint8_t>& data, int64_t size = -1) {
        Tag(id);
        Put32(bytes, size < 0 ? uint32_t(data.size()) : uint32_t(size));
        bytes.insert(bytes.end(), data.begin(), data.end());
        if (data.size() & 1) bytes.push_back(0);
    }
};

std::vector<uint8_t> Make(const Movie& m);

// A movie of one run-length video stream whose frame k is pictures[k], frame 0 and every
// `keyEvery`-th one coded whole, the others against the frame before.
Movie RunLengthMovie(const std::vector<rle8::Picture>& pictures, int keyEvery = 1000);

// Gives the movie a PCM sound track (stream 1) of 2205 bytes before each of its video chunks,
// chunk k's bytes counting up from k * 31; answers all the track's bytes in order.
std::vector<uint8_t> AddSoundTrack(Movie& m);

// Picture k of a small animation: a bar that moves one pixel a frame over a pattern.
rle8::Picture MovingBar(int32_t width, int32_t height, int32_t k);

} // namespace avifix
