// The FLIC writer: headers, chunk encoders and whole animations.
#include "writers/FlcWriter.h"

#include <algorithm>
#include <cstdio>

namespace flc {

namespace {

using ByteVector = std::vector<uint8_t>;

// Low byte first; bits above the sixteenth are dropped.
void Put16(ByteVector& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(ByteVector& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Overwrites bytes that must already be there. The encoders reserve room for a count or size first
// and fill it in once it is known.
void Set16(ByteVector& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}
void Set32(ByteVector& out, size_t at, uint32_t v) {
    Set16(out, at, v & 0xFFFF);
    Set16(out, at + 2, v >> 16);
}

// Colour packets: runs of entries that differ from `before` (all of them without it).
ByteVector ColorBody(const Palette& palette, const Palette* before, int shift) {
    ByteVector out;
    Put16(out, 0);
    // `next` is the entry after the last packet, from which a reader counts the next skip. If
    // entries 3, 4 and 10 changed, the packets are skip 3 count 2, then skip 5 count 1.
    int packets = 0, next = 0;
    for (int i = 0; i < 256;) {
        if (before && (*before)[i] == palette[i]) {
            i++;
            continue;
        }
        int end = i;
        while (end < 256 && (!before || !((*before)[end] == palette[end]))) end++;
        out.push_back(uint8_t(i - next));
        out.push_back(uint8_t(end - i)); // 256 is written as 0
        for (int k = i; k < end; k++) {
            // A shift of 2 takes 0..255 down to 0..63.
            out.push_back(uint8_t(palette[k].red >> shift));
            out.push_back(uint8_t(palette[k].green >> shift));
            out.push_back(uint8_t(palette[k].blue >> shift));
        }
        packets++;
        next = i = end;
    }
    // Without any difference the body is just this zero count.
    Set16(out, 0, uint32_t(packets));
    return out;
}

// Length of the run of equal units (size bytes each) from `at`, at most `limit` units.
int RunLength(const uint8_t* p, int at, int end, int size, int limit) {
    // The unit at `at` counts itself, so the answer is at least 1. The others are compared with
    // that first unit, and a unit that would pass `end` is not looked at.
    int n = 1;
    while (n < limit && at + (n + 1) * size <= end &&
           std::equal(p + at, p + at + size, p + at + n * size))
        n++;
    return n;
}

// Packets of literal and repeated units over [from, to) of a row: literals (t > 0, or t < 0
// for BYTE_RUN) and repeats. `literalSign` is +1 where a positive count copies.
struct RunPacket {
    bool repeat;
    // `at` is a byte offset in the row, while `units` counts units, which are two bytes wide in
    // DeltaFlcBody.
    int at, units;
};
std::vector<RunPacket> SplitRuns(const uint8_t* row, int from, int to, int size, int maxUnits) {
    std::vector<RunPacket> out;
    int at = from;
    while (at < to) {
        int run = RunLength(row, at, to, size, maxUnits);
        // A pair becomes a repeat only when it ends the range; elsewhere it stays in a literal,
        // which saves starting new packets. The bytes 7 7 7 1 2 2 give a repeat of three and then
        // one literal of three.
        if (run >= 3 || (run == 2 && at + 2 * size >= to)) {
            out.push_back({true, at, run});
            at += run * size;
            continue;
        }
        int start = at, units = 0;
        // A literal stops before the next run of three so that the outer loop can make it a
        // repeat.
        while (at < to && units < maxUnits - 1 && RunLength(row, at, to, size, 3) < 3) {
            at += size;
            units++;
        }
        // With a limit below three, the run above is cut short while the loop's test still sees
        // three. Taking one unit keeps the outer loop moving.
        if (units == 0) { // a repeat of three starts right away but did not fit above
            at += size;
            units = 1;
        }
        out.push_back({false, start, units});
    }
    return out;
}

} // namespace

FlcWriter::FlcWriter(Kind kind, int width, int height, uint32_t speed)
    : kind_(kind), width_(width), height_(height), speed_(speed) {}

void FlcWriter::AddFrame(std::vector<Chunk> chunks) {
    frames_.push_back(std::move(chunks));
}

// Call this once, after all other frames: Bytes takes one frame off the count, and the ring frame
// must be last, as it leads from the last picture back to the first.
void FlcWriter::AddRingFrame(std::vector<Chunk> chunks) {
    frames_.push_back(std::move(chunks));
    ring_ = true;
}

std::vector<uint8_t> FlcWriter::Bytes() const {
    ByteVector out(flic::kHeaderSize, 0);
    Set16(out, flic::kMagicAt, kind_ == Kind::Fli ? flic::kMagicFli : flic::kMagicFlc);
    // Three pictures and a ring frame are four frames in the file but a count of 3. The
    // subtraction cannot go below zero, since `ring_` is set only when a frame is added.
    Set16(out, flic::kFramesAt, uint32_t(frames_.size() - (ring_ ? 1 : 0)));
    Set16(out, flic::kWidthAt, uint32_t(width_));
    Set16(out, flic::kHeightAt, uint32_t(height_));
    Set16(out, flic::kDepthAt, 8);
    Set16(out, flic::kFlagsAt, kind_ == Kind::Flc ? 3 : 0);
    Set32(out, flic::kSpeedAt, speed_);
    std::vector<size_t> starts;
    for (const std::vector<Chunk>& frame : frames_) {
        starts.push_back(out.size());
        size_t at = out.size();
        // The size is filled in after the chunks and includes this header.
        Put32(out, 0);
        Put16(out, flic::kMagicFrame);
        Put16(out, uint32_t(frame.size()));
        out.resize(at + flic::kFrameHeaderSize, 0);
        for (const Chunk& chunk : frame) {
            Put32(out, uint32_t(flic::kChunkHeaderSize + chunk.body.size()));
            Put16(out, chunk.type);
            out.insert(out.end(), chunk.body.begin(), chunk.body.end());
        }
        Set32(out, at, uint32_t(out.size() - at));
    }
    Set32(out, flic::kFileSizeAt, uint32_t(out.size()));
    if (kind_ == Kind::Flc) {
        Set32(out, flic::kOframe1At, uint32_t(flic::kHeaderSize));
        // A looping player goes on from the ring frame to the second frame, because the ring frame
        // has already restored the first picture. With fewer than two frames the offset is the end
        // of the file.
        Set32(out, flic::kOframe2At, uint32_t(starts.size() > 1 ? starts[1] : out.size()));
    }
    return out;
}

std::vector<uint8_t> Color256Body(const Palette& palette, const Palette* before) {
    return ColorBody(palette, before, 0);
}

std::vector<uint8_t> Color64Body(const Palette& palette, const Palette* before) {
    return ColorBody(palette, before, 2);
}

std::vector<uint8_t> ByteRunBody(const std::vector<uint8_t>& pixels, int width, int height) {
    ByteVector out;
    for (int y = 0; y < height; y++) {
        const uint8_t* row = pixels.data() + size_t(y) * width;
        std::vector<RunPacket> packets = SplitRuns(row, 0, width, 1, 127);
        // The count has one byte and stops at 255, though the packets of a row still cover exactly
        // `width` pixels.
        out.push_back(uint8_t(std::min<size_t>(packets.size(), 255)));
        for (const RunPacket& p : packets) {
            // The signs are the reverse of the delta encoders': here a positive count repeats and
            // a negative one copies, so a literal of 3 is written as 253.
            if (p.repeat) {
                out.push_back(uint8_t(p.units));
                out.push_back(row[p.at]);
            } else {
                out.push_back(uint8_t(-p.units));
                out.insert(out.end(), row + p.at, row + p.at + p.units);
            }
        }
    }
    return out;
}

std::vector<uint8_t> DeltaFlcBody(const std::vector<uint8_t>& before,
                                  const std::vector<uint8_t>& after, int width, int height) {
    ByteVector out;
    Put16(out, 0);
    int lines = 0, skipped = 0;
    // Pixels are compared in pairs; at an odd width such as 7 the pairs cover 6 and the last pixel
    // is handled apart.
    int pairsEnd = width & ~1;
    for (int y = 0; y < height; y++) {
        const uint8_t* was = before.data() + size_t(y) * width;
        const uint8_t* row = after.data() + size_t(y) * width;
        bool lastChanged = (width & 1) && was[width - 1] != row[width - 1];
        // Packets over the changed word pairs, each run of them split into literals and repeats.
        ByteVector packets;
        int count = 0, pos = 0;
        for (int x = 0; x < pairsEnd;) {
            if (was[x] == row[x] && was[x + 1] == row[x + 1]) {
                x += 2;
                continue;
            }
            int end = x;
            while (end < pairsEnd && (was[end] != row[end] || was[end + 1] != row[end + 1]))
                end += 2;
            // A skip has one byte. For x = 600 two empty packets move `pos` to 254 and 508,
            // leaving a skip of 92.
            while (x - pos > 255) { // long skips in steps that keep words aligned
                packets.push_back(254);
                packets.push_back(0);
                pos += 254;
                count++;
            }
            bool firstPacket = true;
            for (const RunPacket& p : SplitRuns(row, x, end, 2, 127)) {
                // Only the first packet of a changed run carries the skip; the others go on where
                // the one before ended.
                packets.push_back(uint8_t(firstPacket ? x - pos : 0));
                firstPacket = false;
                if (p.repeat) {
                    packets.push_back(uint8_t(-p.units));
                    packets.push_back(row[p.at]);
                    packets.push_back(row[p.at + 1]);
                } else {
                    packets.push_back(uint8_t(p.units));
                    packets.insert(packets.end(), row + p.at, row + p.at + 2 * p.units);
                }
                count++;
            }
            pos = x = end;
        }
        // Unchanged rows are only counted, and written as a skip once a changed row follows. Those
        // at the bottom are therefore left out.
        if (count == 0 && !lastChanged) {
            skipped++;
            continue;
        }
        while (skipped > 0) {
            // A skip is a negative word with both top bits set: 3 rows are 0xFFFD, and 16384 rows
            // are 0xC000, the lowest such word. A longer skip would be read as another kind of
            // word, so it is split.
            int n = std::min(skipped, 16384);
            Put16(out, uint32_t(0x10000 - n));
            skipped -= n;
        }
        // The top bits 10 mark a word that holds the last pixel. It must come before the packet
        // count, which ends the row's opening words and may be 0 here.
        if (lastChanged) Put16(out, 0x8000u | row[width - 1]);
        Put16(out, uint32_t(count));
        out.insert(out.end(), packets.begin(), packets.end());
        lines++;
    }
    // Counts the rows written, not the skipped ones.
    Set16(out, 0, uint32_t(lines));
    return out;
}

namespace {

// One DELTA_FLI row: packets of skips, literals and repeats, at most 255 of them.
ByteVector DeltaFliRow(const uint8_t* was, const uint8_t* row, int width, int* packetCount) {
    ByteVector out;
    int count = 0, pos = 0;
    for (int x = 0; x < width;) {
        if (was[x] == row[x]) {
            x++;
            continue;
        }
        int end = x;
        while (end < width && was[end] != row[end]) end++;
        while (x - pos > 255) { // a skip of 255 and one unchanged pixel copied as it is
            // The copied pixel lies before x, in the unchanged stretch, so it alters nothing. Each
            // such packet covers 256 pixels: for x = 600 two of them reach 512 and leave a skip of
            // 88.
            out.insert(out.end(), {255, 1, row[pos + 255]});
            pos += 256;
            count++;
        }
        bool firstPacket = true;
        for (const RunPacket& p : SplitRuns(row, x, end, 1, 127)) {
            out.push_back(uint8_t(firstPacket ? x - pos : 0));
            firstPacket = false;
            if (p.repeat) {
                out.push_back(uint8_t(-p.units));
                out.push_back(row[p.at]);
            } else {
                out.push_back(uint8_t(p.units));
                out.insert(out.end(), row + p.at, row + p.at + p.units);
            }
            count++;
        }
        pos = x = end;
    }
    *packetCount = count;
    return out;
}

} // namespace

std::vector<uint8_t> DeltaFliBody(const std::vector<uint8_t>& before,
                                  const std::vector<uint8_t>& after, int width, int height) {
    auto rowDiffers = [&](int y) {
        size_t at = size_t(y) * width;
        return !std::equal(after.begin() + at, after.begin() + at + width, before.begin() + at);
    };
    // When no row differs, `first` ends at `height`, and the body is two zero words without rows.
    int first = 0, last = height - 1;
    while (first < height && !rowDiffers(first)) first++;
    while (last > first && !rowDiffers(last)) last--;
    ByteVector out;
    Put16(out, uint32_t(first < height ? first : 0));
    // The rows from the first to the last changed one are all written, an unchanged one between
    // them as a packet count of 0. If rows 5 and 9 changed, the words are 5 and 5.
    Put16(out, uint32_t(first < height ? last - first + 1 : 0));
    for (int y = first; y <= last && first < height; y++) {
        const uint8_t* was = before.data() + size_t(y) * width;
        const uint8_t* row = after.data() + size_t(y) * width;
        int count = 0;
        ByteVector packets = DeltaFliRow(was, row, width, &count);
        // DeltaFliRow does not limit its packets, but the row's count has one byte, so the limit
        // is kept here.
        if (count > 255) {
            // Too many small changes: the whole row as literals of up to 127 bytes.
            packets.clear();
            count = 0;
            // A row of 320 pixels becomes three packets of 127, 127 and 66 bytes.
            for (int x = 0; x < width; x += 127, count++) {
                int n = std::min(127, width - x);
                packets.push_back(0);
                packets.push_back(uint8_t(n));
                packets.insert(packets.end(), row + x, row + x + n);
            }
        }
        out.push_back(uint8_t(count));
        out.insert(out.end(), packets.begin(), packets.end());
    }
    return out;
}

std::vector<uint8_t> FliCopyBody(const std::vector<uint8_t>& pixels, int width, int height) {
    // `pixels` must hold at least width * height bytes; more are ignored.
    return ByteVector(pixels.begin(), pixels.begin() + size_t(width) * height);
}

std::vector<uint8_t> WriteAnimation(Kind kind, int width, int height, uint32_t speed,
                                    const std::vector<Picture>& frames) {
    FlcWriter writer(kind, width, height, speed);
    bool fli = kind == Kind::Fli;
    uint16_t colorType = fli ? kColor64 : kColor256;
    auto colors = fli ? Color64Body : Color256Body;
    auto delta = fli ? DeltaFliBody : DeltaFlcBody;
    // Only what changed gets a chunk, the palette before the pixels. Two equal pictures give a
    // frame without chunks, which still takes its turn in the animation.
    auto step = [&](const Picture& from, const Picture& to) {
        std::vector<Chunk> chunks;
        if (from.palette != to.palette)
            chunks.push_back({colorType, colors(to.palette, &from.palette)});
        if (from.pixels != to.pixels)
            chunks.push_back(
                {fli ? kDeltaFli : kDeltaFlc, delta(from.pixels, to.pixels, width, height)});
        return chunks;
    };
    // Without pictures the file is a bare header; the lines below need a first and a last one.
    if (frames.empty()) return writer.Bytes();
    // The first frame has nothing to build on, so it carries the full palette and all pixels.
    writer.AddFrame({{colorType, colors(frames[0].palette, nullptr)},
                     {kByteRun, ByteRunBody(frames[0].pixels, width, height)}});
    for (size_t i = 1; i < frames.size(); i++) writer.AddFrame(step(frames[i - 1], frames[i]));
    // For a single picture this step compares it with itself and adds an empty ring frame.
    writer.AddRingFrame(step(frames.back(), frames[0]));
    return writer.Bytes();
}

bool SaveFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed first, so this happens even after a short write. Closing writes out
    // buffered bytes, so its failure counts as a failed save too.
    return std::fclose(f) == 0 && ok;
}

} // namespace flc
