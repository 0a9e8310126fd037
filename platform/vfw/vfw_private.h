// The decompressors behind the video compression manager, and what they share: the checks of
// the formats they are given and bounded access to the compressed bytes and the output picture.
#pragma once

#include "platform/vfw.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pyxle::platform::vfw {

constexpr int32_t kMaxColors = 256;

class Decompressor {
public:
    virtual ~Decompressor() = default;
    // Whether the decompressor reads pictures of this format: its compression (biCompression),
    // depth and header, whatever handler code it was opened with.
    virtual bool Reads(const BITMAPINFOHEADER* input) const = 0;
    // Called once the input is one it reads and the output an 8-bit picture of the input's
    // size: ICERR_OK when it can make one from the other; remembers what it needs.
    virtual LRESULT Begin(const BITMAPINFOHEADER* input, const BITMAPINFOHEADER* output);
    virtual LRESULT GetPalette(const BITMAPINFOHEADER* input, BITMAPINFOHEADER* output);
    virtual DWORD Decompress(const BITMAPINFOHEADER* input, const uint8_t* data,
                             const BITMAPINFOHEADER* output, uint8_t* bits) = 0;
    bool begun = false;
};

// One entry of the machine's list of decompressors: the handler codes it answers to and
// the compressions (biCompression) it reads, tried in order by ICOpen.
struct DecompressorEntry {
    bool (*takes)(DWORD handler);
    std::unique_ptr<Decompressor> (*make)(DWORD handler);
};
// Offers another decompressor to ICOpen, after the built-in ones (at most a few; one added
// twice counts once).
void AddDecompressor(const DecompressorEntry& entry);

// The first built-in decompressor that takes the handler code (the run-length one, then the
// uncompressed one), or null.
std::unique_ptr<Decompressor> MakeBuiltInDecompressor(DWORD handler);
// An open decompressor's answer to ICM_DECOMPRESS_QUERY, _BEGIN, _GET_PALETTE and _END, as
// ICSendMessage gives it; ICERR_UNSUPPORTED to any other message.
LRESULT SendToDecompressor(Decompressor& d, UINT msg, const BITMAPINFOHEADER* input,
                           BITMAPINFOHEADER* output);
// One frame decoded, as ICDecompress gives it.
DWORD DecompressFrame(Decompressor& d, const BITMAPINFOHEADER* format, const void* data,
                      const BITMAPINFOHEADER* output, void* bits);

std::unique_ptr<Decompressor> MakeRle8Decompressor(DWORD handler);
std::unique_ptr<Decompressor> MakeDibDecompressor(DWORD handler);
bool TakesRle8(DWORD handler);
bool TakesDib(DWORD handler);

// ---- Shared checks
// An 8-bit BI_RGB picture with a plain header, width above 0 and height not 0.
bool IsEightBitOutput(const BITMAPINFOHEADER* output);
// Whether the input and the output describe pictures of the same size.
bool SameSize(const BITMAPINFOHEADER* input, const BITMAPINFOHEADER* output);
// Bytes per row of an 8-bit DIB `width` wide: padded to 4.
int64_t Stride8(int32_t width);
// The colour table that follows a plain header, and how many of its entries count.
const RGBQUAD* ColorTable(const BITMAPINFOHEADER* header);
int32_t ColorCount(const BITMAPINFOHEADER* header);

// The compressed bytes: reads past `size` answer false, never touch memory.
class ByteSource {
public:
    ByteSource(const uint8_t* data, size_t size) : p_(data), end_(data + (data ? size : 0)) {}
    bool Get(uint8_t* out) {
        if (p_ == end_) return false;
        *out = *p_++;
        return true;
    }
    size_t Left() const { return size_t(end_ - p_); }
    const uint8_t* At() const { return p_; }
    void Skip(size_t n) { p_ += n < Left() ? n : Left(); }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// The output picture in DIB coordinates (row 0 the bottom row, as compressed data counts
// them); writes outside it are dropped.
class PictureTarget {
public:
    PictureTarget(const BITMAPINFOHEADER* output, uint8_t* bits);
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // Row `y` counted from the bottom, or null outside the picture.
    uint8_t* Row(int32_t y) const;
    void Put(int32_t x, int32_t y, uint8_t value) const {
        if (x >= 0 && x < width_ && y >= 0 && y < height_) Row(y)[x] = value;
    }
    // Pixels x .. x + count - 1 of row y set to value, clipped.
    void Fill(int32_t x, int32_t y, int32_t count, uint8_t value) const;

private:
    uint8_t* bits_;
    int32_t width_;
    int32_t height_;
    int64_t stride_;
    bool topDown_;
};

} // namespace pyxle::platform::vfw
