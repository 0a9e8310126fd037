// The one way the readers take outside bytes and write pixels. A record's bytes come through one
// of two readers with the same operations: SpanReader when the stream's valid data holds the
// whole record (a bounded pointer pair, no refills), StreamReader otherwise (through the
// stream, refilling as needed). Either holds every read to the record's stated end and to the
// data: Take(n) checks that n bytes lie ahead, and the unchecked reads after it stay inside
// what it covered. Pixels are written through PictureWriter, which keeps every write inside
// the picture.
#pragma once

#include "base/bytes.h"
#include "base/mFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

class SpanReader {
public:
    SpanReader(const uint8_t* begin, const uint8_t* end) : p_(begin), end_(end) {}

    // Whether n more bytes of the record lie ahead.
    bool Take(int32_t n) const { return end_ - p_ >= n; }
    // The reads below follow a Take that covers them.
    uint8_t Byte() { return *p_++; }
    uint8_t Peek() const { return *p_; }
    uint16_t Word() {
        uint16_t w = GetU16(p_);
        p_ += 2;
        return w;
    }
    uint32_t Dword() {
        uint32_t d = GetU32(p_);
        p_ += 4;
        return d;
    }
    const uint8_t* Bytes(int32_t n) {
        const uint8_t* at = p_;
        p_ += n;
        return at;
    }
    // Copies n bytes to `destination`; false, copying nothing, when the record ends first.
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

class StreamReader {
public:
    // Reads from the stream's read pointer up to the file offset `end`. A Take holds for at
    // most the stream's reserve size; longer stretches go through CopyTo.
    StreamReader(mFile* stream, int64_t end) : stream_(stream), end_(end) {}

    bool Take(int32_t n) { return stream_->Offset() + n <= end_ && stream_->Have(n); }
    uint8_t Byte() { return *stream_->info->cur++; }
    uint8_t Peek() const { return *stream_->info->cur; }
    uint16_t Word() {
        uint16_t w = GetU16(stream_->info->cur);
        stream_->info->cur += 2;
        return w;
    }
    uint32_t Dword() {
        uint32_t d = GetU32(stream_->info->cur);
        stream_->info->cur += 4;
        return d;
    }
    const uint8_t* Bytes(int32_t n) {
        const uint8_t* at = stream_->info->cur;
        stream_->info->cur += n;
        return at;
    }
    // Copies through refills as needed; false when the record or the data ends first (the
    // bytes up to the data's end are copied then).
    bool CopyTo(uint8_t* destination, int32_t n) {
        if (stream_->Offset() + n > end_) return false;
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
    mFile* stream_;
    int64_t end_;
};

// The rows of a picture: width by height pixels from `top`, rows `step` bytes apart.
class PictureWriter {
public:
    PictureWriter(uint8_t* top, int64_t step, int32_t width, int32_t height)
        : top_(top), step_(step), width_(std::max(width, 0)), height_(std::max(height, 0)) {}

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
