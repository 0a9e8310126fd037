// The bitmap blitters and fills on a full-screen 8-bit stage and 200x200 sprites, against row
// by row memcpy and memset and against SDL2's 8-bit surface blits.
#include "bench/PeerRatio.h"
#include "graphics/mBitmap.h"
#include "platform/testing.h"

#include <SDL.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kStageWidth = 1920, kStageHeight = 1080, kSprite = 200;
constexpr int32_t kSpriteX = 301, kSpriteY = 200; // an odd column, as sprites drift
constexpr uint8_t kKey = 0;

// RGBQUAD lists blue, green, red. Red is i itself, so all 256 colours differ and each has exactly
// one equal in a permuted palette.
RGBQUAD SourceColor(int i) {
    return RGBQUAD{BYTE(i / 2), BYTE(255 - i), BYTE(i), 0};
}

// Stage and source colours alike, or the stage holding source colour i at 7 i + 3.
std::vector<RGBQUAD> Colors(bool permuted) {
    std::vector<RGBQUAD> colors(256);
    // Since 7 is odd, 7 i + 3 modulo 256 reaches every slot exactly once: 0 goes to 3, and 40 to
    // 283 - 256 = 27.
    for (int i = 0; i < 256; i++) colors[permuted ? uint8_t(7 * i + 3) : i] = SourceColor(i);
    return colors;
}

// A sprite as drawn art has it: a filled blob on the key, with a few holes, about half key.
bool InBlob(int32_t x, int32_t y) {
    auto inside = [&](int32_t cx, int32_t cy, int32_t r) {
        // Compares squared distances, which avoids a root; points exactly on the circle are
        // outside.
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r;
    };
    bool blob = inside(100, 100, 80) || inside(60, 160, 30);
    bool hole = inside(80, 80, 14) || inside(130, 120, 10) || inside(110, 60, 6);
    return blob && !hole;
}
uint8_t SpritePixel(int32_t x, int32_t y) {
    // The value lies in 1 to 255, so a blob pixel never equals the key. At (100, 100) it is 1 +
    // (33 + 500) % 255 = 24.
    return InBlob(x, y) ? uint8_t(1 + (x / 3 + y * 5) % 255) : kKey;
}

// The bitmaps that a benchmark works on, built before its timed loop. Only the stage's palette
// depends on `permuted`; the sprite keeps the plain one, so the two differ exactly when
// translation is to be measured.
struct Scene {
    mBitmap stage;
    mBitmap sprite;    // 200x200 in global memory, bottom-up as frame buffers are
    mBitmap fullFrame; // a stage-sized source

    explicit Scene(bool permuted) {
        TestResetPlatform();
        stage.CreateSection(kStageWidth, kStageHeight, 8);
        std::vector<RGBQUAD> colors = Colors(permuted), plain = Colors(false);
        stage.SetColors(colors.data(), 0, 256);
        sprite.Create(kSprite, kSprite, 8);
        sprite.SetColors(plain.data(), 0, 256);
        for (int32_t y = 0; y < kSprite; y++) {
            for (int32_t x = 0; x < kSprite; x++) {
                // Row y is reached from the top row by a signed step, so the same expression
                // serves bottom-up and top-down bitmaps.
                sprite.info->topRow[y * sprite.info->rowStep + x] = SpritePixel(x, y);
            }
        }
        fullFrame.Create(kStageWidth, kStageHeight, 8);
        for (int32_t y = 0; y < kStageHeight; y++) {
            // Each row holds one value, wrapping at 256: row 100 gets 300 - 256 = 44.
            std::memset(fullFrame.info->topRow + ptrdiff_t(y) * fullFrame.info->rowStep,
                        uint8_t(y * 3), size_t(kStageWidth));
        }
    }
    ~Scene() {
        // The bitmaps are released before the platform they were created on is reset.
        stage.Release();
        sprite.Release();
        fullFrame.Release();
        TestResetPlatform();
    }
};

// The C library's own routines, called as such: the compiler does not expand them inline.
void* (*volatile libraryMemcpy)(void*, const void*, size_t) = std::memcpy;
void* (*volatile libraryMemset)(void*, int, size_t) = std::memset;

// At 8 bits a pixel, width times height is the number of bytes. Transparent pixels count as well,
// so the rate is per sprite area and not per byte written.
void Processed(benchmark::State& state, int64_t width, int64_t height) {
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height);
}

// ---- Plain copies and fills, ours and the C library's over the same rows.

void OurCopy(benchmark::State& state, bool full) {
    Scene scene(false);
    mBitmap& from = full ? scene.fullFrame : scene.sprite;
    int32_t w = full ? kStageWidth : kSprite, h = full ? kStageHeight : kSprite;
    int32_t x = full ? 0 : kSpriteX, y = full ? 0 : kSpriteY;
    // Right and bottom are exclusive: the sprite covers columns 301 to 500 and rows 200 to 399.
    RECT r{x, y, x + w, y + h};
    for (auto _ : state) {
        from.Copy(&scene.stage, &r, 0, 0);
        // Makes the compiler assume that the pixels are read, so it cannot drop stores that the
        // next iteration repeats.
        benchmark::ClobberMemory();
    }
    Processed(state, w, h);
}

void RowCopy(benchmark::State& state, bool full) {
    Scene scene(false);
    const BitmapInfo* from = (full ? scene.fullFrame : scene.sprite).info;
    const BitmapInfo* to = scene.stage.info;
    int32_t w = full ? kStageWidth : kSprite, h = full ? kStageHeight : kSprite;
    int32_t x = full ? 0 : kSpriteX, y = full ? 0 : kSpriteY;
    for (auto _ : state) {
        for (int32_t r = 0; r < h; r++) {
            // Works row by row because the two bitmaps have different steps, and even the full
            // frame is copied as 1080 separate rows. There is no clipping; the constants keep the
            // rectangle inside the stage.
            libraryMemcpy(to->topRow + ptrdiff_t(y + r) * to->rowStep + x,
                          from->topRow + ptrdiff_t(r) * from->rowStep, size_t(w));
        }
        benchmark::ClobberMemory();
    }
    Processed(state, w, h);
}

void OurFill(benchmark::State& state, bool full) {
    Scene scene(false);
    int32_t w = full ? kStageWidth : kSprite, h = full ? kStageHeight : kSprite;
    int32_t x = full ? 0 : kSpriteX, y = full ? 0 : kSpriteY;
    RECT r{x, y, x + w, y + h};
    for (auto _ : state) {
        // The same byte as in RowFill, so both leave identical pixels.
        scene.stage.FillRects(0x21, &r, 1);
        benchmark::ClobberMemory();
    }
    Processed(state, w, h);
}

void RowFill(benchmark::State& state, bool full) {
    Scene scene(false);
    const BitmapInfo* to = scene.stage.info;
    int32_t w = full ? kStageWidth : kSprite, h = full ? kStageHeight : kSprite;
    int32_t x = full ? 0 : kSpriteX, y = full ? 0 : kSpriteY;
    for (auto _ : state) {
        for (int32_t r = 0; r < h; r++) {
            libraryMemset(to->topRow + ptrdiff_t(y + r) * to->rowStep + x, 0x21, size_t(w));
        }
        benchmark::ClobberMemory();
    }
    Processed(state, w, h);
}

// ---- The sprite onto the stage: transparent, and translated between different colours.

void OurSprite(benchmark::State& state, bool translated) {
    Scene scene(translated);
    scene.sprite.info->transparentIndex = kKey;
    // Exactly one mode is set. The remap case relies on the Scene above having been built with
    // differing palettes.
    scene.sprite.info->flags = translated ? mBitmap::kFlagRemap : mBitmap::kFlagTransparent;
    RECT r{kSpriteX, kSpriteY, kSpriteX + kSprite, kSpriteY + kSprite};
    for (auto _ : state) {
        scene.sprite.CopyByMode(&scene.stage, &r, 0, 0);
        benchmark::ClobberMemory();
    }
    Processed(state, kSprite, kSprite);
}

SDL_Surface* Surface(int32_t width, int32_t height, const std::vector<RGBQUAD>& colors) {
    // An 8-bit indexed surface comes with a palette of its own, which is filled below.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 8, SDL_PIXELFORMAT_INDEX8);
    std::vector<SDL_Color> c(256);
    for (int i = 0; i < 256; i++) {
        // Copied by field name, because RGBQUAD begins with blue and SDL_Color with red.
        c[i] = SDL_Color{colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 255};
    }
    SDL_SetPaletteColors(s->format->palette, c.data(), 0, 256);
    return s;
}

void SdlSprite(benchmark::State& state, bool translated) {
    SDL_Surface* stage = Surface(kStageWidth, kStageHeight, Colors(translated));
    SDL_Surface* sprite = Surface(kSprite, kSprite, Colors(false));
    for (int32_t y = 0; y < kSprite; y++) {
        // Rows are `pitch` bytes apart, which may exceed the width.
        auto* row = static_cast<uint8_t*>(sprite->pixels) + ptrdiff_t(y) * sprite->pitch;
        for (int32_t x = 0; x < kSprite; x++) row[x] = SpritePixel(x, y);
    }
    // Only the untranslated case has a colour key; in the translated one SDL writes every pixel of
    // the sprite, those of the key index included.
    if (!translated) SDL_SetColorKey(sprite, SDL_TRUE, kKey);
    for (auto _ : state) {
        // Set up afresh in each iteration, because SDL_BlitSurface stores the clipped rectangle
        // back into `to`.
        SDL_Rect from{0, 0, kSprite, kSprite}, to{kSpriteX, kSpriteY, kSprite, kSprite};
        SDL_BlitSurface(sprite, &from, stage, &to);
        benchmark::ClobberMemory();
    }
    Processed(state, kSprite, kSprite);
    SDL_FreeSurface(sprite);
    SDL_FreeSurface(stage);
}

// Initialising this variable registers the benchmarks before main runs. The part after the slash
// must be spelled alike in both names of a pair, or no ratio is printed.
int registered = [] {
    benchmark::RegisterBenchmark("ours/Copy1080p", [](benchmark::State& s) { OurCopy(s, true); });
    benchmark::RegisterBenchmark("memcpy/Copy1080p", [](benchmark::State& s) { RowCopy(s, true); });
    benchmark::RegisterBenchmark("ours/Copy200", [](benchmark::State& s) { OurCopy(s, false); });
    benchmark::RegisterBenchmark("memcpy/Copy200", [](benchmark::State& s) { RowCopy(s, false); });
    benchmark::RegisterBenchmark("ours/Fill1080p", [](benchmark::State& s) { OurFill(s, true); });
    benchmark::RegisterBenchmark("memset/Fill1080p", [](benchmark::State& s) { RowFill(s, true); });
    benchmark::RegisterBenchmark("ours/Fill200", [](benchmark::State& s) { OurFill(s, false); });
    benchmark::RegisterBenchmark("memset/Fill200", [](benchmark::State& s) { RowFill(s, false); });
    benchmark::RegisterBenchmark("ours/Transparent200",
                                 [](benchmark::State& s) { OurSprite(s, false); });
    benchmark::RegisterBenchmark("SDL2/Transparent200",
                                 [](benchmark::State& s) { SdlSprite(s, false); });
    benchmark::RegisterBenchmark("ours/Remapped200",
                                 [](benchmark::State& s) { OurSprite(s, true); });
    benchmark::RegisterBenchmark("SDL2/Remapped200",
                                 [](benchmark::State& s) { SdlSprite(s, true); });
    return 0;
}();

} // namespace

PYXLE_BENCHMARK_MAIN_WITH_RATIOS()
