// The dialog font through SDL_ttf, found through fontconfig. Glyphs are rendered solid (one
// colour, no smoothing), so text needs no colours of its own. Both backends draw with it: it
// needs no display.
#include "platform/user/dialog/font.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <string>

namespace pyxle::platform::font {
namespace {

// Measures and draws runs of dialog text with one shared font, loaded on the first call to any of
// the three functions at the end. Loading starts SDL_ttf, asks fontconfig for a path and opens
// that file; if one of these steps fails, the font stays null and the fallback metrics stay in
// place. Measuring then multiplies the length by the average letter width, while drawing does
// nothing. Eight points at 96 dpi come to 8 * 96 / 72, about 10.7 pixels per em.
constexpr int kPointSize = 8;
constexpr unsigned kDpi = 96;
constexpr Metrics kFallback{6, 13};

// The file of the font that fontconfig answers for "sans"; fontconfig is let go afterwards.
std::string FindSansFont() {
    std::string path;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return path;
    if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans"))) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* file = nullptr;
            // The string belongs to the matched pattern, so it is copied into path before the
            // pattern is destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                path = reinterpret_cast<const char*>(file);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    FcFini();
    return path;
}

struct Font {
    TTF_Font* ttf = nullptr;
    Metrics metrics = kFallback;

    Font() {
        if (!TTF_WasInit() && TTF_Init() != 0) return;
        std::string path = FindSansFont();
        if (path.empty()) return;
        ttf = TTF_OpenFontDPI(path.c_str(), kPointSize, kDpi, kDpi);
        if (!ttf) return;
        TTF_SetFontHinting(ttf, TTF_HINTING_MONO);
        const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        int width = 0, height = 0;
        if (TTF_SizeText(ttf, letters, &width, &height) == 0 && width > 0) {
            // The text holds 52 letters, so width / 26 is twice the average and (n + 1) / 2 rounds
            // it: 338 pixels give 13, then 7 for an average of 6.5.
            metrics.averageWidth = std::max(1, (width / 26 + 1) / 2);
            metrics.height = std::max(1, TTF_FontHeight(ttf));
        }
    }
};

// Built once on first use; a failed load is kept too and not tried again.
Font& TheFont() {
    static Font font;
    return font;
}

} // namespace

const Metrics& DialogMetrics() {
    return TheFont().metrics;
}

int32_t TextWidth(const char* text, size_t length) {
    Font& f = TheFont();
    if (!text || length == 0) return 0;
    // SDL_ttf wants a terminated string, which a pointer with a length need not be.
    std::string s(text, length);
    if (!f.ttf) return int32_t(length) * f.metrics.averageWidth;
    int width = 0, height = 0;
    if (TTF_SizeText(f.ttf, s.c_str(), &width, &height) != 0) return 0;
    return width;
}

void DrawText(uint8_t* pixels, int32_t pitch, const RECT& clip, int32_t x, int32_t y,
              const char* text, size_t length, uint8_t color) {
    Font& f = TheFont();
    if (!f.ttf || !text || length == 0 || !pixels) return;
    std::string s(text, length);
    SDL_Surface* glyphs = TTF_RenderText_Solid(f.ttf, s.c_str(), SDL_Color{255, 255, 255, 255});
    if (!glyphs) return;
    if (SDL_LockSurface(glyphs) == 0) {
        // An 8-bit surface: index 0 the background, anything else ink.
        const auto* rows = static_cast<const uint8_t*>(glyphs->pixels);
        // Only the overlap of glyphs and clip is visited: with y = -3 and clip.top = 0, drawing
        // starts at pixel row 0 from glyph row 3.
        int32_t top = std::max(clip.top, y), bottom = std::min(clip.bottom, y + glyphs->h);
        int32_t left = std::max(clip.left, x), right = std::min(clip.right, x + glyphs->w);
        for (int32_t py = top; py < bottom; py++) {
            const uint8_t* src = rows + size_t(py - y) * size_t(glyphs->pitch);
            uint8_t* dst = pixels + size_t(py) * size_t(pitch);
            for (int32_t px = left; px < right; px++)
                if (src[px - x]) dst[px] = color;
        }
        SDL_UnlockSurface(glyphs);
    }
    SDL_FreeSurface(glyphs);
}

} // namespace pyxle::platform::font
