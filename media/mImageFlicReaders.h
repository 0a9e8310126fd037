// What the FLIC chunk decoders read from and write to. A chunk's bytes come through one of two
// readers with the same operations: FlicSpanReader when the stream's valid data holds the whole
// chunk (a bounded pointer pair, no refills), FlicStreamReader otherwise (through the stream,
// refilling as needed). Either holds every read to the chunk's stated end and to the data.
// Pixels are written through FlicPicture, which keeps every write inside the frame bitmap.
#pragma once

#include "graphics/mBitmap.h"
#include "media/mFile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

// Copies or fills the short runs that delta packets carry with a few unaligned moves
// (overlapping at the end, never past it); longer runs go to the byte helpers.
inline void CopyRun(uint8_t* destination, const uint8_t* source, int32_t n) {
    if (n > 256) {
        std::memcpy(destination, source, size_t(n));
    } else if (n > 32) {
        // (A plain memcpy of a size known to be small becomes a slow string move here.)
        for (int32_t i = 0; i < n - 32; i += 32) std::memcpy(destination + i, source + i, 32);
        std::memcpy(destination + n - 32, source + n - 32, 32);
    } else if (n >= 16) {
        std::memcpy(destination, source, 16);
        std::memcpy(destination + n - 16, source + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(destination, source, 8);
        std::memcpy(destination + n - 8, source + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(destination, source, 4);
        std::memcpy(destination + n - 4, source + n - 4, 4);
    } else if (n >= 2) {
        std::memcpy(destination, source, 2);
        std::memcpy(destination + n - 2, source + n - 2, 2);
    } else if (n == 1) {
        *destination = *source;
    }
}

// 2 * count bytes of the pattern, low byte first.
inline void FillWordRun(uint8_t* destination, uint16_t pattern, int32_t count) {
    int32_t n = 2 * count;
    if (n > 32 || n <= 0) return FillWords(destination, pattern, count);
    static_assert(std::endian::native == std::endian::little, "the pattern is stored as a word");
    uint64_t eight = pattern * uint64_t(0x0001000100010001);
    // Every store starts at an even distance from the destination: the pattern stays in step.
    if (n >= 16) {
        std::memcpy(destination, &eight, 8);
        std::memcpy(destination + 8, &eight, 8);
        std::memcpy(destination + n - 16, &eight, 8);
        std::memcpy(destination + n - 8, &eight, 8);
    } else if (n >= 8) {
        std::memcpy(destination, &eight, 8);
        std::memcpy(destination + n - 8, &eight, 8);
    } else if (n >= 4) {
        std::memcpy(destination, &eight, 4);
        std::memcpy(destination + n - 4, &eight, 4);
    } else {
        std::memcpy(destination, &eight, 2);
    }
}

// n bytes of one value.
inline void FillByteRun(uint8_t* destination, uint8_t value, int32_t n) {
    if (n > 32 || n <= 0) return FillBytes(destination, value, n);
    uint64_t eight = value * uint64_t(0x0101010101010101);
    if (n >= 16) {
        std::memcpy(destination, &eight, 8);
        std::memcpy(destination + 8, &eight, 8);
        std::memcpy(destination + n - 16, &eight, 8);
        std::memcpy(destination + n - 8, &eight, 8);
    } else if (n >= 8) {
        std::memcpy(destination, &eight, 8);
        std::memcpy(destination + n - 8, &eight, 8);
    } else if (n >= 4) {
        std::memcpy(destination, &eight, 4);
        std::memcpy(destination + n - 4, &eight, 4);
    } else {
        destination[0] = value;
        destination[n - 1] = value;
        destination[n / 2] = value;
    }
}

class FlicSpanReader {
public:
    FlicSpanReader(const uint8_t* begin, const uint8_t* end) : p_(begin), end_(end) {}

    // Whether n more bytes of the chunk lie ahead.
    bool Take(int32_t n) const { return end_ - p_ >= n; }
    // The reads below follow a Take that covers them.
    uint8_t Byte() { return *p_++; }
    uint8_t Peek() const { return *p_; }
    uint16_t Word() {
        uint16_t w = GetU16(p_);
        p_ += 2;
        return w;
    }
    const uint8_t* Bytes(int32_t n) {
        const uint8_t* at = p_;
        p_ += n;
        return at;
    }
    // Copies n bytes to `destination`; false, copying nothing, when the chunk ends first.
    bool CopyTo(uint8_t* destination, int32_t n) {
        if (!Take(n)) return false;
        CopyRun(destination, p_, n);
        p_ += n;
        return true;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

class FlicStreamReader {
public:
    FlicStreamReader(mFile* stream, int64_t chunkEnd) : stream_(stream), end_(chunkEnd) {}

    bool Take(int32_t n) { return Offset() + n <= end_ && stream_->Have(n); }
    uint8_t Byte() { return *stream_->info->cur++; }
    uint8_t Peek() const { return *stream_->info->cur; }
    uint16_t Word() {
        uint16_t w = GetU16(stream_->info->cur);
        stream_->info->cur += 2;
        return w;
    }
    const uint8_t* Bytes(int32_t n) {
        const uint8_t* at = stream_->info->cur;
        stream_->info->cur += n;
        return at;
    }
    // Copies through refills as needed; false when the chunk or the data ends first (the bytes
    // up to the data's end are copied then).
    bool CopyTo(uint8_t* destination, int32_t n) {
        if (Offset() + n > end_) return false;
        FileInfo* s = stream_->info;
        while (n > 0) {
            if (!stream_->Have(1)) return false;
            int32_t piece = int32_t(std::min<int64_t>(n, s->endRead - s->cur));
            std::memcpy(destination, s->cur, size_t(piece));
            s->cur += piece;
            destination += piece;
            n -= piece;
        }
        return true;
    }

private:
    int64_t Offset() const {
        const FileInfo* s = stream_->info;
        return s->baseOffset + (s->cur - s->base);
    }

    mFile* stream_;
    int64_t end_;
};

// The frame bitmap's picture rows: imageWidth by imageHeight pixels, as far as the bitmap
// holds them.
class FlicPicture {
public:
    FlicPicture(const BitmapInfo* bitmap, int32_t imageWidth, int32_t imageHeight)
        : top_(bitmap->topRow), step_(bitmap->rowStep), width_(std::min(imageWidth, bitmap->width)),
          height_(std::min(imageHeight, bitmap->height)) {}

    int32_t Width() const { return width_; }

    // The start of row r, or null outside the picture.
    uint8_t* Row(int32_t r) const {
        return r >= 0 && r < height_ ? top_ + int64_t(r) * step_ : nullptr;
    }
    // Whether the n pixels from column x lie inside a row.
    bool Fits(int32_t x, int32_t n) const { return x >= 0 && n >= 0 && int64_t(x) + n <= width_; }
    // The n pixels from column x of row r, or null when any lies outside the picture.
    uint8_t* Span(int32_t r, int32_t x, int32_t n) const {
        uint8_t* row = Row(r);
        return row && Fits(x, n) ? row + x : nullptr;
    }

private:
    uint8_t* top_;
    int64_t step_;
    int32_t width_, height_;
};
