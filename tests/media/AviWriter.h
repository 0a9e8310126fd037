// AVI files made for tests: video streams of 8-bit pictures (run-length or uncompressed) with
// their palette, audio streams of PCM bytes, the movie's chunks in order (optionally inside
// "rec " lists), palette-change chunks, and an index; every number settable so that a test can
// make it lie.
#pragma once

#include "media/AviFormat.h"
#include "tests/media/Rle8Writer.h"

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
inline std::vector<uint8_t> VideoFormat(int32_t width, int32_t height, uint32_t compression,
                                        int32_t colors = 256, uint8_t shift = 0) {
    std::vector<uint8_t> f;
    Put32(f, 40);
    Put32(f, uint32_t(width));
    Put32(f, uint32_t(height));
    Put16(f, 1);
    Put16(f, 8);
    Put32(f, compression);
    Put32(f, 0);
    Put32(f, 0);
    Put32(f, 0);
    Put32(f, uint32_t(colors));
    Put32(f, 0);
    for (int i = 0; i < colors; i++) {
        uint8_t v = uint8_t(i + shift);
        f.insert(f.end(), {uint8_t(v / 2), uint8_t(255 - v), v, 0}); // blue, green, red
    }
    return f;
}

// A PCM WAVEFORMATEX.
inline std::vector<uint8_t> AudioFormat(uint32_t rate = 22050, uint16_t channels = 1,
                                        uint16_t bits = 8) {
    std::vector<uint8_t> f;
    Put16(f, 1);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * channels * bits / 8);
    Put16(f, uint16_t(channels * bits / 8));
    Put16(f, bits);
    Put16(f, 0);
    return f;
}

// A palette-change record for entries first .. first + colors.size() - 1 (red, green, blue).
inline std::vector<uint8_t> PaletteChange(uint8_t first, const std::vector<uint32_t>& rgb) {
    std::vector<uint8_t> out{first, uint8_t(rgb.size()), 0, 0};
    for (uint32_t c : rgb)
        out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 0});
    return out;
}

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

inline std::vector<uint8_t> Make(const Movie& m) {
    Writer w;
    size_t riff = w.OpenList(FourCC("RIFF"), avi::kForm);
    size_t hdrl = w.OpenList(avi::kList, avi::kHeaderList);
    uint32_t frames = 0;
    for (const Chunk& c : m.chunks) {
        uint16_t kind = uint16_t(c.id >> 16);
        if (uint16_t(c.id) == avi::StreamPrefix(0) && kind != avi::kPaletteChange) frames++;
    }
    std::vector<uint8_t> main;
    Put32(main, m.microSecPerFrame);
    Put32(main, 0);
    Put32(main, 0);
    Put32(main, m.flags);
    Put32(main, m.totalFrames < 0 ? frames : uint32_t(m.totalFrames));
    Put32(main, 0);
    Put32(main, m.streamCount < 0 ? uint32_t(m.streams.size()) : uint32_t(m.streamCount));
    Put32(main, 0);
    Put32(main, uint32_t(m.width));
    Put32(main, uint32_t(m.height));
    main.resize(avi::kMainHeaderSize, 0);
    w.PutChunk(avi::kMainHeader, main);
    for (const Stream& s : m.streams) {
        size_t strl = w.OpenList(avi::kList, avi::kStreamList);
        std::vector<uint8_t> h;
        Put32(h, s.type);
        Put32(h, s.handler);
        Put32(h, 0);
        Put16(h, s.priority);
        Put16(h, 0);
        Put32(h, s.initialFrames);
        Put32(h, 1);
        Put32(h, 10);
        Put32(h, 0);
        Put32(h, s.length);
        Put32(h, s.suggestedBufferSize);
        h.resize(56, 0);
        w.PutChunk(avi::kStreamHeader, h);
        w.PutChunk(avi::kStreamFormat, s.format, s.formatSize);
        w.CloseList(strl);
    }
    w.CloseList(hdrl);
    w.PutChunk(FourCC("JUNK"), std::vector<uint8_t>(12, 0));
    size_t movi = w.OpenList(avi::kList, avi::kMovieList);
    size_t moviType = movi + 8;
    std::vector<uint8_t> index;
    for (const Chunk& c : m.chunks) {
        size_t rec = m.recordLists ? w.OpenList(avi::kList, avi::kRecordList) : 0;
        Put32(index, c.id);
        Put32(index, c.keyFrame ? avi::kKeyFrame : 0);
        Put32(index, uint32_t(w.bytes.size() - moviType));
        Put32(index, uint32_t(c.data.size()));
        w.PutChunk(c.id, c.data, c.size);
        if (m.recordLists) w.CloseList(rec);
    }
    w.CloseList(movi);
    if (m.index) w.PutChunk(avi::kIndex, m.indexBytes.empty() ? index : m.indexBytes);
    w.CloseList(riff);
    return w.bytes;
}

// A movie of one run-length video stream whose frame k is pictures[k], frame 0 and every
// `keyEvery`-th one coded whole, the others against the frame before.
inline Movie RunLengthMovie(const std::vector<rle8::Picture>& pictures, int keyEvery = 1000) {
    Movie m;
    m.height = int32_t(pictures.at(0).size());
    m.width = int32_t(pictures[0].at(0).size());
    Stream video;
    video.format = VideoFormat(m.width, m.height, 1 /* BI_RLE8 */);
    video.length = uint32_t(pictures.size());
    m.streams.push_back(video);
    for (size_t k = 0; k < pictures.size(); k++) {
        bool key = k % size_t(keyEvery) == 0;
        m.chunks.push_back(
            {avi::ChunkId(0, avi::kCompressedVideo),
             key ? rle8::Encode(pictures[k]) : rle8::Encode(pictures[k], &pictures[k - 1]), key});
    }
    return m;
}

// Gives the movie a PCM sound track (stream 1) of 2205 bytes before each of its video chunks,
// chunk k's bytes counting up from k * 31; answers all the track's bytes in order.
inline std::vector<uint8_t> AddSoundTrack(Movie& m) {
    Stream audio;
    audio.type = avi::kAudioStream;
    audio.handler = 0;
    audio.length = uint32_t(m.chunks.size() * 2205);
    audio.format = AudioFormat();
    m.streams.push_back(audio);
    std::vector<Chunk> chunks;
    std::vector<uint8_t> all;
    for (size_t k = 0; k < m.chunks.size(); k++) {
        std::vector<uint8_t> sound(2205);
        for (size_t i = 0; i < sound.size(); i++) sound[i] = uint8_t(k * 31 + i);
        all.insert(all.end(), sound.begin(), sound.end());
        chunks.push_back({avi::ChunkId(1, avi::kAudioData), sound});
        chunks.push_back(m.chunks[k]);
    }
    m.chunks = chunks;
    return all;
}

// Picture k of a small animation: a bar that moves one pixel a frame over a pattern.
inline rle8::Picture MovingBar(int32_t width, int32_t height, int32_t k) {
    rle8::Picture p(size_t(height), std::vector<uint8_t>(size_t(width), 0));
    for (int32_t y = 0; y < height; y++) {
        for (int32_t x = 0; x < width; x++) p[size_t(y)][size_t(x)] = uint8_t((x / 3 + y) % 5 + 1);
        p[size_t(y)][size_t(k % width)] = uint8_t(100 + k % 100);
    }
    return p;
}

} // namespace avifix
