// The blitters of mBitmap (plain, transparent, translated, both), image placement, rectangle
// fills and presentation on a device context.
#include "graphics/mBitmap.h"

#include "base/bytes.h"
#include "platform/word_bytes.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

// Translation by byte shuffles where the processor has AVX2, chosen at run time.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PYXLE_AVX2_LOOKUP 1
#else
#define PYXLE_AVX2_LOOKUP 0
#endif

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHigh = 0x8080808080808080ull;

typedef uint8_t Bytes32 __attribute__((vector_size(32)));
typedef uint64_t Words32 __attribute__((vector_size(32)));

using pyxle::platform::Load64;

inline void Store64(uint8_t* p, uint64_t v) {
    std::memcpy(p, &v, 8);
}

// 0xFF in every byte of x that is 0, 0x00 in every other (exact, no borrow between bytes).
inline uint64_t ZeroBytes(uint64_t x) {
    uint64_t nonZero = ((x & ~kHigh) + ~kHigh) | x;
    return ((~nonZero & kHigh) >> 7) * 0xFF;
}

// The eight bytes of w, each through map, in place; two independent halves.
inline uint64_t Translate8(uint64_t w, const uint8_t* map) {
    uint32_t lo = uint32_t(map[w & 0xFF]) | uint32_t(map[(w >> 8) & 0xFF]) << 8 |
                  uint32_t(map[(w >> 16) & 0xFF]) << 16 | uint32_t(map[(w >> 24) & 0xFF]) << 24;
    uint32_t hi = uint32_t(map[(w >> 32) & 0xFF]) | uint32_t(map[(w >> 40) & 0xFF]) << 8 |
                  uint32_t(map[(w >> 48) & 0xFF]) << 16 | uint32_t(map[w >> 56]) << 24;
    return uint64_t(hi) << 32 | lo;
}

// d = s wherever s is not the key; 32 source bytes are tested at once, so that runs of key
// pixels cost no store and runs without key are stored whole.
PYXLE_VECTOR_CLONES
void TransparentRowWords(uint8_t* d, const uint8_t* s, int32_t n, uint8_t key) {
    int32_t i = 0;
    Bytes32 keys;
    for (int k = 0; k < 32; k++) keys[k] = key;
    for (; i + 32 <= n; i += 32) {
        Bytes32 sv;
        std::memcpy(&sv, s + i, 32);
        Bytes32 isKey = (Bytes32)(sv == keys);
        Words32 q = (Words32)isKey;
        uint64_t any = q[0] | q[1] | q[2] | q[3];
        if (any == 0) {
            std::memcpy(d + i, &sv, 32);
            continue;
        }
        uint64_t all = q[0] & q[1] & q[2] & q[3];
        if (all == ~0ull) continue;
        Bytes32 dv;
        std::memcpy(&dv, d + i, 32);
        dv = (dv & isKey) | (sv & ~isKey);
        std::memcpy(d + i, &dv, 32);
    }
    uint64_t keyWord = key * kOnes;
    for (; i + 8 <= n; i += 8) {
        uint64_t w = Load64(s + i);
        uint64_t isKey = ZeroBytes(w ^ keyWord);
        if (isKey == ~0ull) continue;
        if (isKey != 0) w = (Load64(d + i) & isKey) | (w & ~isKey);
        Store64(d + i, w);
    }
    for (; i < n; i++) {
        if (s[i] != key) d[i] = s[i];
    }
}

// d = map[s], eight pixels per load and store.
void RemapRowWords(uint8_t* d, const uint8_t* s, int32_t n, const uint8_t* map) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) Store64(d + i, Translate8(Load64(s + i), map));
    for (; i < n; i++) d[i] = map[s[i]];
}

// d = map[s] wherever s (untranslated) is not the key.
void TransparentRemapRowWords(uint8_t* d, const uint8_t* s, int32_t n, uint8_t key,
                              const uint8_t* map) {
    uint64_t keyWord = key * kOnes;
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w = Load64(s + i);
        uint64_t isKey = ZeroBytes(w ^ keyWord);
        if (isKey == ~0ull) continue;
        uint64_t t = Translate8(w, map);
        if (isKey != 0) t = (Load64(d + i) & isKey) | (t & ~isKey);
        Store64(d + i, t);
    }
    for (; i < n; i++) {
        if (s[i] != key) d[i] = map[s[i]];
    }
}

#if PYXLE_AVX2_LOOKUP
// Asked once at start-up, not at every row. Before that (a copy during another file's static
// initialisation) it reads false and the portable loops run, with the same results.
const bool gHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

inline bool HasAvx2() {
    return gHasAvx2;
}

// 32 bytes through the 256-entry table: each of its 16 rows of 16 entries is looked up by the
// low nibble with a byte shuffle, then bits 4 to 7, each moved to its byte's top bit where the
// blend reads it, choose among the 16 answers pairwise.
#define PYXLE_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
PYXLE_AVX2_INLINE __m256i TableRow(const uint8_t* map, int j, __m256i low) {
    __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(map + 16 * j));
    return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(row), low);
}
PYXLE_AVX2_INLINE __m256i Rows2(const uint8_t* map, int j, __m256i low, __m256i bit4) {
    return _mm256_blendv_epi8(TableRow(map, 2 * j, low), TableRow(map, 2 * j + 1, low), bit4);
}
PYXLE_AVX2_INLINE __m256i Rows4(const uint8_t* map, int j, __m256i low, __m256i bit4,
                                __m256i bit5) {
    return _mm256_blendv_epi8(Rows2(map, 2 * j, low, bit4), Rows2(map, 2 * j + 1, low, bit4), bit5);
}
PYXLE_AVX2_INLINE __m256i Rows8(const uint8_t* map, int j, __m256i low, __m256i bit4, __m256i bit5,
                                __m256i bit6) {
    return _mm256_blendv_epi8(Rows4(map, 2 * j, low, bit4, bit5),
                              Rows4(map, 2 * j + 1, low, bit4, bit5), bit6);
}
PYXLE_AVX2_INLINE __m256i Lookup32(__m256i v, const uint8_t* map) {
    __m256i low = _mm256_and_si256(v, _mm256_set1_epi8(0x0F));
    __m256i bit4 = _mm256_slli_epi16(v, 3), bit5 = _mm256_slli_epi16(v, 2),
            bit6 = _mm256_slli_epi16(v, 1);
    return _mm256_blendv_epi8(Rows8(map, 0, low, bit4, bit5, bit6),
                              Rows8(map, 1, low, bit4, bit5, bit6), v);
}

__attribute__((target("avx2"))) void RemapRowAvx2(uint8_t* d, const uint8_t* s, int32_t n,
                                                  const uint8_t* map) {
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), Lookup32(v, map));
    }
    RemapRowWords(d + i, s + i, n - i, map);
}

__attribute__((target("avx2"))) void
TransparentRemapRowAvx2(uint8_t* d, const uint8_t* s, int32_t n, uint8_t key, const uint8_t* map) {
    __m256i keys = _mm256_set1_epi8(char(key));
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        __m256i isKey = _mm256_cmpeq_epi8(v, keys);
        uint32_t keyBits = uint32_t(_mm256_movemask_epi8(isKey));
        if (keyBits == 0xFFFFFFFFu) continue;
        __m256i t = Lookup32(v, map);
        auto* out = reinterpret_cast<__m256i*>(d + i);
        if (keyBits != 0) t = _mm256_blendv_epi8(t, _mm256_loadu_si256(out), isKey);
        _mm256_storeu_si256(out, t);
    }
    TransparentRemapRowWords(d + i, s + i, n - i, key, map);
}

// The pixels of `s` where they are not the key, over those of `d`: 16 or 8 of them.
PYXLE_AVX2_INLINE __m128i Blended16(const uint8_t* d, const uint8_t* s, __m128i keys) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    return _mm_blendv_epi8(v, under, _mm_cmpeq_epi8(v, keys));
}
inline uint64_t Blended8(const uint8_t* d, const uint8_t* s, uint64_t keyWord) {
    uint64_t w = Load64(s);
    uint64_t isKey = ZeroBytes(w ^ keyWord);
    return (Load64(d) & isKey) | (w & ~isKey);
}

// Whole vectors only, also for a row whose width is no multiple of one: the last vector is the
// one that ends the row, overlapping the one before. It is blended from the target as it was
// before the row, so it holds what the other vectors store where they overlap, and reading it
// first keeps its load from waiting on their stores. A vector that is all key stores nothing:
// sprites are mostly key, and the branch follows their outline.
__attribute__((target("avx2"))) void TransparentRowAvx2(uint8_t* d, const uint8_t* s, int32_t n,
                                                        uint8_t key) {
    if (n >= 32) {
        __m256i keys = _mm256_set1_epi8(char(key));
        __m256i lastSource = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + n - 32));
        __m256i lastIsKey = _mm256_cmpeq_epi8(lastSource, keys);
        __m256i last = _mm256_blendv_epi8(
            lastSource, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + n - 32)),
            lastIsKey);
        for (int32_t i = 0; i + 32 < n; i += 32) {
            __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
            __m256i isKey = _mm256_cmpeq_epi8(v, keys);
            if (_mm256_movemask_epi8(isKey) == -1) continue;
            auto* out = reinterpret_cast<__m256i*>(d + i);
            _mm256_storeu_si256(out, _mm256_blendv_epi8(v, _mm256_loadu_si256(out), isKey));
        }
        if (_mm256_movemask_epi8(lastIsKey) != -1)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 32), last);
    } else if (n >= 16) {
        __m128i keys = _mm_set1_epi8(char(key));
        __m128i first = Blended16(d, s, keys), last = Blended16(d + n - 16, s + n - 16, keys);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16), last);
    } else if (n >= 8) {
        uint64_t first = Blended8(d, s, key * kOnes),
                 last = Blended8(d + n - 8, s + n - 8, key * kOnes);
        Store64(d, first);
        Store64(d + n - 8, last);
    } else {
        for (int32_t i = 0; i < n; i++) {
            if (s[i] != key) d[i] = s[i];
        }
    }
}

// The rows of a rectangle filled in whole vectors, the last one of each row ending it.
__attribute__((target("avx2"))) void FillRowsAvx2(uint8_t* row, ptrdiff_t step, int32_t n,
                                                  int32_t rows, uint8_t color) {
    if (n < 32) {
        for (int32_t y = 0; y < rows; y++, row += step) std::memset(row, color, size_t(n));
        return;
    }
    __m256i v = _mm256_set1_epi8(char(color));
    for (int32_t y = 0; y < rows; y++, row += step) {
        for (int32_t i = 0; i + 32 <= n; i += 32)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + n - 32), v);
    }
}
#endif

void FillRows(uint8_t* row, ptrdiff_t step, int32_t n, int32_t rows, uint8_t color) {
#if PYXLE_AVX2_LOOKUP
    if (HasAvx2()) return FillRowsAvx2(row, step, n, rows, color);
#endif
    for (int32_t y = 0; y < rows; y++, row += step) std::memset(row, color, size_t(n));
}

void TransparentRow(uint8_t* d, const uint8_t* s, int32_t n, uint8_t key) {
#if PYXLE_AVX2_LOOKUP
    if (HasAvx2()) return TransparentRowAvx2(d, s, n, key);
#endif
    TransparentRowWords(d, s, n, key);
}

void RemapRow(uint8_t* d, const uint8_t* s, int32_t n, const uint8_t* map) {
#if PYXLE_AVX2_LOOKUP
    if (HasAvx2()) return RemapRowAvx2(d, s, n, map);
#endif
    RemapRowWords(d, s, n, map);
}

void TransparentRemapRow(uint8_t* d, const uint8_t* s, int32_t n, uint8_t key, const uint8_t* map) {
#if PYXLE_AVX2_LOOKUP
    if (HasAvx2()) return TransparentRemapRowAvx2(d, s, n, key, map);
#endif
    TransparentRemapRowWords(d, s, n, key, map);
}

// Picture rows of one copy: row r of the source and of the target rectangle.
struct Rows {
    const uint8_t* source;
    uint8_t* target;
    ptrdiff_t sourceStep, targetStep;
    int32_t width, height;
};

// The rows of a copy, or false when it must copy nothing: an empty rectangle, a target that
// is the source, a bit count other than 8 on either side, or a rectangle that does not lie
// inside the target or whose source does not lie inside the source.
bool CopyRows(const BitmapInfo* from, const BitmapInfo* to, bool sameBitmap, const RECT* rect,
              int32_t sourceX, int32_t sourceY, Rows* out) {
    if (!rect || !to || sameBitmap || from->bitCount != 8 || to->bitCount != 8) return false;
    int64_t w = int64_t(rect->right) - rect->left, h = int64_t(rect->bottom) - rect->top;
    if (w <= 0 || h <= 0) return false;
    if (rect->left < 0 || rect->top < 0 || rect->right > to->width || rect->bottom > to->height) {
        return false;
    }
    if (sourceX < 0 || sourceY < 0 || sourceX + w > from->width || sourceY + h > from->height) {
        return false;
    }
    out->sourceStep = from->rowStep;
    out->targetStep = to->rowStep;
    out->source = from->topRow + ptrdiff_t(sourceY) * from->rowStep + sourceX;
    out->target = to->topRow + ptrdiff_t(rect->top) * to->rowStep + rect->left;
    out->width = int32_t(w);
    out->height = int32_t(h);
    return true;
}

// The source's translation into the target's colours, built again when stale, copied into
// `map` (a local copy, which stores to the target cannot alias); false when the source does not
// remap, and is then copied as it is.
bool TakeRemap(mBitmap* source, mBitmap* target, uint8_t* map) {
    if (source->remapTarget != target || source->remapVersion != target->info->paletteVersion) {
        source->BuildRemap(target);
    }
    if (!source->info->remapActive || !source->info->remapTable) return false;
    std::memcpy(map, source->info->remapTable, 256);
    return true;
}

} // namespace

void mBitmap::Copy(mBitmap* target, const RECT* rect, int32_t sourceX, int32_t sourceY) {
    Rows rows;
    if (!target || !CopyRows(info, target->info, target == this, rect, sourceX, sourceY, &rows)) {
        return;
    }
    for (int32_t r = 0; r < rows.height; r++) {
        std::memcpy(rows.target + r * rows.targetStep, rows.source + r * rows.sourceStep,
                    size_t(rows.width));
    }
}

void mBitmap::CopyTransparent(mBitmap* target, const RECT* rect, int32_t sourceX, int32_t sourceY) {
    Rows rows;
    if (!target || !CopyRows(info, target->info, target == this, rect, sourceX, sourceY, &rows)) {
        return;
    }
    uint8_t key = uint8_t(info->transparentIndex);
    for (int32_t r = 0; r < rows.height; r++) {
        TransparentRow(rows.target + r * rows.targetStep, rows.source + r * rows.sourceStep,
                       rows.width, key);
    }
}

void mBitmap::CopyRemapped(mBitmap* target, const RECT* rect, int32_t sourceX, int32_t sourceY) {
    Rows rows;
    if (!target || !CopyRows(info, target->info, target == this, rect, sourceX, sourceY, &rows)) {
        return;
    }
    uint8_t map[256];
    if (!TakeRemap(this, target, map)) {
        Copy(target, rect, sourceX, sourceY);
        return;
    }
    for (int32_t r = 0; r < rows.height; r++) {
        RemapRow(rows.target + r * rows.targetStep, rows.source + r * rows.sourceStep, rows.width,
                 map);
    }
}

void mBitmap::CopyTransparentRemapped(mBitmap* target, const RECT* rect, int32_t sourceX,
                                      int32_t sourceY) {
    Rows rows;
    if (!target || !CopyRows(info, target->info, target == this, rect, sourceX, sourceY, &rows)) {
        return;
    }
    uint8_t map[256];
    if (!TakeRemap(this, target, map)) {
        CopyTransparent(target, rect, sourceX, sourceY);
        return;
    }
    uint8_t key = uint8_t(info->transparentIndex);
    for (int32_t r = 0; r < rows.height; r++) {
        TransparentRemapRow(rows.target + r * rows.targetStep, rows.source + r * rows.sourceStep,
                            rows.width, key, map);
    }
}

void mBitmap::CopyByMode(mBitmap* target, const RECT* rect, int32_t sourceX, int32_t sourceY) {
    switch (info->flags) {
    case 0:
        Copy(target, rect, sourceX, sourceY);
        break;
    case kFlagTransparent:
        CopyTransparent(target, rect, sourceX, sourceY);
        break;
    case kFlagRemap:
        CopyRemapped(target, rect, sourceX, sourceY);
        break;
    case kFlagTransparent | kFlagRemap:
        CopyTransparentRemapped(target, rect, sourceX, sourceY);
        break;
    default:
        break;
    }
}

void mBitmap::CopyPlaced(mBitmap* target, int32_t x, int32_t y, const RECT* clip) {
    if (!target) return;
    const BitmapInfo* to = target->info;
    // The clip, kept inside the target, or the whole target; then the image's extent.
    int64_t left = 0, top = 0, right = to->width, bottom = to->height;
    if (clip) {
        left = std::max<int64_t>(left, clip->left);
        top = std::max<int64_t>(top, clip->top);
        right = std::min<int64_t>(right, clip->right);
        bottom = std::min<int64_t>(bottom, clip->bottom);
    }
    left = std::max<int64_t>(left, x);
    top = std::max<int64_t>(top, y);
    right = std::min<int64_t>(right, int64_t(x) + info->width);
    bottom = std::min<int64_t>(bottom, int64_t(y) + info->height);
    if (top >= bottom || left >= right) return;
    RECT rect{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    CopyByMode(target, &rect, int32_t(left - x), int32_t(top - y));
}

void mBitmap::FillRects(uint8_t color, const RECT* rects, int32_t count) {
    if (!rects || info->bitCount != 8) return;
    for (int32_t i = 0; i < count; i++) {
        const RECT& r = rects[i];
        if (r.left < 0 || r.top < 0 || r.right > info->width || r.bottom > info->height) continue;
        if (r.left >= r.right || r.top >= r.bottom) continue;
        uint8_t* row = info->topRow + ptrdiff_t(r.top) * info->rowStep + r.left;
        FillRows(row, info->rowStep, r.right - r.left, r.bottom - r.top, color);
    }
}

void mBitmap::Draw(HDC dc, const RECT* rect, int32_t sourceX, int32_t sourceY) {
    if (!rect) return;
    int64_t width = int64_t(rect->right) - rect->left, height = int64_t(rect->bottom) - rect->top;
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX) return;
    int32_t w = int32_t(width), h = int32_t(height);
    if (info->memoryDC) {
        BitBlt(dc, rect->left, rect->top, w, h, info->memoryDC, sourceX, sourceY, SRCCOPY);
        return;
    }
    if (!drawInfo) return;
    // The header always gives the height as positive, which reads as bottom-up rows counted
    // from the lower edge. Source rows are picture rows here, as for BitBlt: a bottom-up
    // bitmap's rows are counted from its lower edge, and a top-down one is described as such.
    if (!info->topDown) {
        StretchDIBits(dc, rect->left, rect->top, w, h, sourceX, info->height - sourceY - h, w, h,
                      info->bits, drawInfo, DIB_RGB_COLORS, SRCCOPY);
        return;
    }
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } topDown;
    std::memset(&topDown, 0, sizeof topDown);
    topDown.header = drawInfo->bmiHeader;
    topDown.header.biSize = sizeof(BITMAPINFOHEADER);
    topDown.header.biHeight = -info->height;
    if (info->colors) {
        uint32_t n = info->bitCount >= 1 && info->bitCount <= 8 ? 1u << info->bitCount : 0;
        std::memcpy(topDown.colors, info->colors, n * sizeof(RGBQUAD));
    }
    StretchDIBits(dc, rect->left, rect->top, w, h, sourceX, sourceY, w, h, info->bits,
                  reinterpret_cast<const BITMAPINFO*>(&topDown), DIB_RGB_COLORS, SRCCOPY);
}
