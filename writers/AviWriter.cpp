// The AVI writer: headers, stream lists, the movie's chunks and its index, and the movies the
// tests play.
#include "writers/AviWriter.h"

#include <algorithm>

namespace avifix {

// Lays out a 40-byte header and then four bytes for each palette entry, so the default 256 colours
// give 40 + 1024 = 1064 bytes.
std::vector<uint8_t> VideoFormat(int32_t width, int32_t height, uint32_t compression,
                                 int32_t colors, uint8_t shift) {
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
        // The cast wraps at 256, so `shift` rotates the palette: entry 250 with a shift of 10 gets
        // v = 4 and is stored as blue 2, green 251, red 4.
        uint8_t v = uint8_t(i + shift);
        f.insert(f.end(), {uint8_t(v / 2), uint8_t(255 - v), v, 0}); // blue, green, red
    }
    return f;
}

uint16_t BitsOf(DeepLayout layout) {
    switch (layout) {
    case DeepLayout::Rgb555:
    case DeepLayout::Rgb565:
        return 16;
    case DeepLayout::Bgr24:
        return 24;
    case DeepLayout::Bgrx32:
        return 32;
    }
    // Reached only by a value outside the enumerators, since the cases above all return.
    return 0;
}

std::vector<uint8_t> DeepVideoFormat(int32_t width, int32_t height, DeepLayout layout) {
    const bool fields = layout == DeepLayout::Rgb565;
    const uint32_t bits = BitsOf(layout);
    std::vector<uint8_t> f;
    Put32(f, 40);
    Put32(f, uint32_t(width));
    Put32(f, uint32_t(height));
    Put16(f, 1);
    Put16(f, bits);
    Put32(f, fields ? 3 /* BI_BITFIELDS */ : 0 /* BI_RGB */);
    // A row is rounded up to whole 32-bit words, the same padding DeepRows writes: 5 pixels of 24
    // bits are 120 bits, (120 + 31) / 32 = 4 words or 16 bytes. The sign of a top-down height is
    // dropped, so -3 rows give 48 bytes.
    Put32(f, uint32_t((int64_t(width) * bits + 31) / 32 * 4 * (height < 0 ? -height : height)));
    Put32(f, 0);
    Put32(f, 0);
    Put32(f, 0);
    Put32(f, 0);
    // The red, green and blue masks follow the header and are not counted in its size field, which
    // stays 40 while the format grows to 52 bytes.
    if (fields) {
        Put32(f, 0xF800);
        Put32(f, 0x07E0);
        Put32(f, 0x001F);
    }
    return f;
}

std::vector<uint8_t> DeepRows(const DeepPicture& p, DeepLayout layout, bool topDown, uint8_t pad) {
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < p.height; i++) {
        const int32_t y = topDown ? i : p.height - 1 - i;
        // Padding is measured from the row's own start: 5 pixels of 24 bits take 15 bytes and get
        // one pad byte.
        const size_t start = out.size();
        for (int32_t x = 0; x < p.width; x++) {
            const uint32_t c = p.At(x, y);
            const uint32_t r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
            switch (layout) {
            case DeepLayout::Rgb555:
                // The low bits of a channel are cut off, not rounded: 0xFF8040 becomes 31, 16, 8
                // and is stored as 0x7E08. With six bits of green below, the same colour is
                // 0xFC08.
                Put16(out, (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
                break;
            case DeepLayout::Rgb565:
                Put16(out, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
                break;
            case DeepLayout::Bgr24:
                out.insert(out.end(), {uint8_t(b), uint8_t(g), uint8_t(r)});
                break;
            case DeepLayout::Bgrx32:
                out.insert(out.end(), {uint8_t(b), uint8_t(g), uint8_t(r), pad});
                break;
            }
        }
        while ((out.size() - start) % 4 != 0) out.push_back(pad);
    }
    return out;
}

Movie DeepMovie(const std::vector<DeepPicture>& pictures, DeepLayout layout, bool topDown,
                uint32_t handler) {
    Movie m;
    // The first picture sets the size for the whole movie, and at() throws when there is none.
    // Later pictures must have the same size, which is not checked here.
    m.width = pictures.at(0).width;
    m.height = pictures[0].height;
    Stream video;
    video.handler = handler;
    // Only the stream's format carries the negative height; the main header keeps the positive
    // one. The sign must agree with the `topDown` given to DeepRows below.
    video.format = DeepVideoFormat(m.width, topDown ? -m.height : m.height, layout);
    video.length = uint32_t(pictures.size());
    m.streams.push_back(video);
    for (const DeepPicture& p : pictures)
        m.chunks.push_back(
            {avi::ChunkId(0, avi::kUncompressedVideo), DeepRows(p, layout, topDown), true});
    return m;
}

DeepPicture ColorRamp(int32_t width, int32_t height, int32_t k) {
    DeepPicture p{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
    for (int32_t y = 0; y < height; y++) {
        for (int32_t x = 0; x < width; x++) {
            // The divisor is kept at 1 or more, so a picture one pixel wide does not divide by
            // zero. At width 8 the ramp runs from 0 to 255, with 3 * 255 / 7 = 109 at x = 3.
            uint32_t r = uint32_t(x * 255 / std::max(width - 1, 1));
            uint32_t g = uint32_t(y * 255 / std::max(height - 1, 1));
            uint32_t b = uint32_t((x + y) * 37 + k * 16) & 255;
            p.rgb[size_t(y) * size_t(width) + size_t(x)] =
                x == k % width ? 0xFFFFFF : r << 16 | g << 8 | b;
        }
    }
    return p;
}

std::vector<uint8_t> AudioFormat(uint32_t rate, uint16_t channels, uint16_t bits) {
    std::vector<uint8_t> f;
    Put16(f, 1);
    Put16(f, channels);
    Put32(f, rate);
    // Bytes per second, then bytes per sample frame: 16-bit stereo at 22050 gives 88200 and 4.
    Put32(f, rate * channels * bits / 8);
    Put16(f, uint16_t(channels * bits / 8));
    Put16(f, bits);
    Put16(f, 0);
    return f;
}

std::vector<uint8_t> PaletteChange(uint8_t first, const std::vector<uint32_t>& rgb) {
    // The count has one byte, so 256 colours are written as 0, which the format reads as all 256.
    // The entries are red first, unlike the blue-first palette of VideoFormat.
    std::vector<uint8_t> out{first, uint8_t(rgb.size()), 0, 0};
    for (uint32_t c : rgb)
        out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 0});
    return out;
}

// Lists are opened with a size of 0, and CloseList patches in the size from the bytes written
// since. Each list must therefore be closed right after its last content and before anything that
// belongs outside it.
std::vector<uint8_t> Make(const Movie& m) {
    Writer w;
    size_t riff = w.OpenList(FourCC("RIFF"), avi::kForm);
    size_t hdrl = w.OpenList(avi::kList, avi::kHeaderList);
    uint32_t frames = 0;
    for (const Chunk& c : m.chunks) {
        uint16_t kind = uint16_t(c.id >> 16);
        // The low half of an identifier names the stream and the high half the kind of data.
        // Palette changes belong to stream 0 but show no picture, so they are not counted as
        // frames.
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
        // Scale 1 and rate 10 mean ten units a second, which agrees with the movie's default of
        // 100000 microseconds a frame.
        Put32(h, 1);
        Put32(h, 10);
        Put32(h, 0);
        Put32(h, s.length);
        Put32(h, s.suggestedBufferSize);
        // The fields above fill 40 bytes; the remaining 16 stay zero.
        h.resize(56, 0);
        w.PutChunk(avi::kStreamHeader, h);
        w.PutChunk(avi::kStreamFormat, s.format, s.formatSize);
        w.CloseList(strl);
    }
    w.CloseList(hdrl);
    w.PutChunk(FourCC("JUNK"), std::vector<uint8_t>(12, 0));
    size_t movi = w.OpenList(avi::kList, avi::kMovieList);
    // Index offsets count from the list's type, 8 bytes into the list, so the first chunk is at 4,
    // or at 16 when a "rec " list's 12-byte head comes before it.
    size_t moviType = movi + 8;
    std::vector<uint8_t> index;
    for (const Chunk& c : m.chunks) {
        size_t rec = m.recordLists ? w.OpenList(avi::kList, avi::kRecordList) : 0;
        Put32(index, c.id);
        Put32(index, c.keyFrame ? avi::kKeyFrame : 0);
        // Must be taken after the record list is opened and before the chunk is written, so that
        // it points at the chunk's own identifier.
        Put32(index, uint32_t(w.bytes.size() - moviType));
        // The index gives the real length even when `c.size` makes the chunk's header state
        // another.
        Put32(index, uint32_t(c.data.size()));
        w.PutChunk(c.id, c.data, c.size);
        if (m.recordLists) w.CloseList(rec);
    }
    w.CloseList(movi);
    if (m.index) w.PutChunk(avi::kIndex, m.indexBytes.empty() ? index : m.indexBytes);
    w.CloseList(riff);
    return w.bytes;
}

Movie RunLengthMovie(const std::vector<rle8::Picture>& pictures, int keyEvery) {
    Movie m;
    m.height = int32_t(pictures.at(0).size());
    m.width = int32_t(pictures[0].at(0).size());
    Stream video;
    video.format = VideoFormat(m.width, m.height, 1 /* BI_RLE8 */);
    video.length = uint32_t(pictures.size());
    m.streams.push_back(video);
    for (size_t k = 0; k < pictures.size(); k++) {
        // `keyEvery` must not be 0. Picture 0 is always a key frame, so the picture before it is
        // never asked for; with 3, pictures 0, 3 and 6 are coded whole.
        bool key = k % size_t(keyEvery) == 0;
        m.chunks.push_back(
            {avi::ChunkId(0, avi::kCompressedVideo),
             key ? rle8::Encode(pictures[k]) : rle8::Encode(pictures[k], &pictures[k - 1]), key});
    }
    return m;
}

std::vector<uint8_t> AddSoundTrack(Movie& m) {
    Stream audio;
    audio.type = avi::kAudioStream;
    audio.handler = 0;
    // 2205 bytes are a tenth of a second of the default 8-bit mono at 22050, the time of one frame
    // at the default rate.
    audio.length = uint32_t(m.chunks.size() * 2205);
    audio.format = AudioFormat();
    m.streams.push_back(audio);
    std::vector<Chunk> chunks;
    std::vector<uint8_t> all;
    for (size_t k = 0; k < m.chunks.size(); k++) {
        std::vector<uint8_t> sound(2205);
        for (size_t i = 0; i < sound.size(); i++) sound[i] = uint8_t(k * 31 + i);
        all.insert(all.end(), sound.begin(), sound.end());
        // The identifier is fixed to stream 1, so the movie must have had exactly one stream
        // before the call.
        chunks.push_back({avi::ChunkId(1, avi::kAudioData), sound});
        chunks.push_back(m.chunks[k]);
    }
    m.chunks = chunks;
    return all;
}

rle8::Picture MovingBar(int32_t width, int32_t height, int32_t k) {
    rle8::Picture p(size_t(height), std::vector<uint8_t>(size_t(width), 0));
    for (int32_t y = 0; y < height; y++) {
        // The pattern uses only 1 to 5 and the bar 100 to 199, so the two never share a value. For
        // k = 9 at width 8 the bar is in column 1 with value 109.
        for (int32_t x = 0; x < width; x++) p[size_t(y)][size_t(x)] = uint8_t((x / 3 + y) % 5 + 1);
        p[size_t(y)][size_t(k % width)] = uint8_t(100 + k % 100);
    }
    return p;
}

} // namespace avifix
