// Showing 8-bit pixels: each given rectangle converted through the palette, on X11 into staging
// memory of our own that is put on the window (sdl_x11_put.cpp), on Wayland into buffers of our
// own that the compositor shows (sdl_wayland.cpp), elsewhere into SDL's window surface, of which
// only those rectangles are updated on screen, all of a window's at once (each update is a
// round trip to the display) and merged where they overlap.
#include "platform/sdl/sdl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pyxle::platform::sdl {
namespace {

// The packed pixels of the palette in the surface's format, rebuilt when either changes.
void UpdateLookup(Surface& s, const SDL_PixelFormat* format, const PALETTEENTRY* palette) {
    bool same = s.lookupFormat == format->format &&
                std::memcmp(s.lookupPalette.data(), palette, sizeof(s.lookupPalette)) == 0;
    if (same && format->format != SDL_PIXELFORMAT_INDEX8) return;
    std::memcpy(s.lookupPalette.data(), palette, sizeof(s.lookupPalette));
    s.lookupFormat = format->format;
    for (int i = 0; i < 256; i++)
        s.lookup[size_t(i)] =
            SDL_MapRGB(format, palette[i].peRed, palette[i].peGreen, palette[i].peBlue);
}

// Four pixels a step, their indexes read at once and looked up before any is stored (the
// lookup and the output never overlap), which halves the time of a plain loop.
template <typename Out>
void ConvertRow(const uint8_t* __restrict in, uint8_t* __restrict out, int32_t n,
                const uint32_t* __restrict lookup) {
    Out* __restrict o = reinterpret_cast<Out*>(out);
    int32_t x = 0;
    for (; x + 4 <= n; x += 4) {
        uint32_t four;
        std::memcpy(&four, in + x, sizeof four);
        Out a = Out(lookup[four & 0xFF]), b = Out(lookup[(four >> 8) & 0xFF]);
        Out c = Out(lookup[(four >> 16) & 0xFF]), d = Out(lookup[four >> 24]);
        if (SDL_BYTEORDER != SDL_LIL_ENDIAN) {
            std::swap(a, d);
            std::swap(b, c);
        }
        o[x] = a;
        o[x + 1] = b;
        o[x + 2] = c;
        o[x + 3] = d;
    }
    for (; x < n; x++) o[x] = Out(lookup[in[x]]);
}

// Rows of 32-bit pixels. The window surface is shared with the display, which reads what is
// updated, so a plain write has to fetch each line back from it first; whole lines are written
// past the caches instead, 16 pixels at a time, and only the ends of a row plainly.
// StreamedDone then makes those writes visible, before the display is told of them.
#if defined(__SSE2__)
void ConvertRow32(const uint8_t* __restrict in, uint8_t* __restrict out, int32_t n,
                  const uint32_t* __restrict lookup) {
    uint32_t* __restrict o = reinterpret_cast<uint32_t*>(out);
    uintptr_t at = reinterpret_cast<uintptr_t>(o);
    int32_t head = int32_t(((64 - (at & 63)) & 63) / 4);
    if (at % 4 != 0 || head + 16 > n) {
        ConvertRow<uint32_t>(in, out, n, lookup);
        return;
    }
    int32_t x = 0;
    for (; x < head; x++) o[x] = lookup[in[x]];
    for (; x + 16 <= n; x += 16)
        for (int32_t k = x; k < x + 16; k += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(o + k),
                             _mm_set_epi32(int(lookup[in[k + 3]]), int(lookup[in[k + 2]]),
                                           int(lookup[in[k + 1]]), int(lookup[in[k]])));
    for (; x < n; x++) o[x] = lookup[in[x]];
}
void StreamedDone() {
    _mm_sfence();
}
#else
void ConvertRow32(const uint8_t* in, uint8_t* out, int32_t n, const uint32_t* lookup) {
    ConvertRow<uint32_t>(in, out, n, lookup);
}
void StreamedDone() {}
#endif

void ConvertRow24(const uint8_t* in, uint8_t* out, int32_t n, const uint32_t* lookup) {
    for (int32_t x = 0; x < n; x++, out += 3) {
        uint32_t v = lookup[in[x]];
        if (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
            out[0] = uint8_t(v);
            out[1] = uint8_t(v >> 8);
            out[2] = uint8_t(v >> 16);
        } else {
            out[0] = uint8_t(v >> 16);
            out[1] = uint8_t(v >> 8);
            out[2] = uint8_t(v);
        }
    }
}

constexpr int32_t kRowsAhead = 4;

// A rectangle of 32-bit pixels widened to whole lines of the caches, up to `right`, for rows that
// begin on line boundaries: the streamed writes then cover every line they touch, and no line at
// either end of a row has to be fetched from the display's memory first, which costs more than
// the few pixels added. Those are converted as they stand, which is what they already show.
SDL_Rect WholeLines(SDL_Rect r, int32_t right) {
    constexpr int32_t kLinePixels = 64 / 4;
    int32_t left = r.x / kLinePixels * kLinePixels;
    int32_t end = std::min((r.x + r.w + kLinePixels - 1) / kLinePixels * kLinePixels, right);
    return SDL_Rect{left, r.y, end - left, r.h};
}

// The rectangle `r` of the 8-bit pixels converted to `out`, where its top left pixel goes, its
// rows `outPitch` bytes apart. `packed`: the rows follow one another in the staging ring,
// which the display reads soon after; written through the caches, where it then finds them.
void Convert(uint8_t* out, size_t outPitch, int bytes, bool packed, const uint8_t* pixels,
             int32_t pitch, const SDL_Rect& r, const uint32_t* lookup) {
    const size_t rowBytes = size_t(r.w) * size_t(bytes);
    const uint8_t* in = pixels + size_t(r.y) * size_t(pitch) + size_t(r.x);
    for (int32_t y = 0; y < r.h; y++, in += pitch, out += outPitch) {
        // Into the window surface, where rows lie far apart: rows of other depths, written
        // through the caches, are asked for a few rows ahead, to be written, so that the
        // writes do not wait for them. The streamed writes of 32-bit rows need no lines
        // fetched, but each row lies in a page of its own: a touch of a row a few ahead has
        // its address translated while this one is converted.
        if (!packed && y + kRowsAhead < r.h) {
            uint8_t* ahead = out + kRowsAhead * outPitch;
            if (bytes == 4) {
                __builtin_prefetch(ahead, 1, 0);
            } else {
                for (size_t x = 0; x < rowBytes; x += 64) __builtin_prefetch(ahead + x, 1);
                __builtin_prefetch(ahead + rowBytes - 1, 1);
            }
        }
        switch (bytes) {
        case 4:
            if (packed)
                ConvertRow<uint32_t>(in, out, r.w, lookup);
            else
                ConvertRow32(in, out, r.w, lookup);
            break;
        case 3:
            ConvertRow24(in, out, r.w, lookup);
            break;
        case 2:
            ConvertRow<uint16_t>(in, out, r.w, lookup);
            break;
        default:
            ConvertRow<uint8_t>(in, out, r.w, lookup);
            break;
        }
    }
}

// The rectangles' parts that lie in the pixels and in `right` by `bottom`.
std::vector<SDL_Rect> Clip(const RECT* rects, int32_t count, int32_t right, int32_t bottom) {
    std::vector<SDL_Rect> clipped;
    clipped.reserve(size_t(count));
    for (int32_t i = 0; i < count; i++) {
        const RECT& r = rects[i];
        int32_t l = std::max(r.left, 0), t = std::max(r.top, 0);
        int32_t rr = std::min(r.right, right), b = std::min(r.bottom, bottom);
        if (rr > l && b > t) clipped.push_back(SDL_Rect{l, t, rr - l, b - t});
    }
    return clipped;
}

// Into SDL's window surface, to be updated on screen by UpdateShown.
void ShowInWindowSurface(Surface& s, SDL_Surface* target, const uint8_t* pixels, int32_t pitch,
                         const std::vector<SDL_Rect>& clipped, int32_t right) {
    int bytes = target->format->BytesPerPixel;
    bool lines = bytes == 4 && target->pitch % 64 == 0 &&
                 reinterpret_cast<uintptr_t>(target->pixels) % 64 == 0;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    for (SDL_Rect r : clipped) {
        if (lines) r = WholeLines(r, right);
        uint8_t* out = static_cast<uint8_t*>(target->pixels) + size_t(r.y) * size_t(target->pitch) +
                       size_t(r.x) * size_t(bytes);
        Convert(out, size_t(target->pitch), bytes, false, pixels, pitch, r, s.lookup.data());
    }
    StreamedDone();
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    s.unshown.insert(s.unshown.end(), clipped.begin(), clipped.end());
}

// Into staging memory of our own, packed, and put on the window from there by UpdateShown.
// False where a row does not fit in it: the rest goes through SDL's window surface then.
bool ShowDirect(uint32_t surface, Surface& s, const uint8_t* pixels, int32_t pitch,
                const std::vector<SDL_Rect>& clipped) {
    for (const SDL_Rect& r : clipped)
        for (int32_t done = 0; done < r.h;) {
            SDL_Rect rest{r.x, r.y + done, r.w, r.h - done};
            int32_t rows = 0;
            uint8_t* out = DirectRows(surface, rest, &rows);
            if (!out) return false;
            rest.h = rows;
            Convert(out, size_t(rest.w) * 4, 4, true, pixels, pitch, rest, s.lookup.data());
            done += rows;
        }
    return true;
}

// Into the Wayland buffer of each of the surface's windows: the part of the rectangles that the
// window shows.
void ShowOnWayland(Surface& s, const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height,
                   const std::vector<SDL_Rect>& clipped) {
    auto draw = [&](SDL_Window* window, SDL_Point at) {
        Canvas canvas;
        if (!WaylandCanvas(window, &canvas)) return;
        // The window's pixels, and the surface's in the window's.
        const SDL_Rect inside{0, 0, canvas.width, canvas.height};
        const SDL_Rect source{-at.x, -at.y, width, height};
        for (const SDL_Rect& r : clipped) {
            SDL_Rect a, in{r.x - at.x, r.y - at.y, r.w, r.h};
            if (!SDL_IntersectRect(&in, &inside, &a) || !SDL_IntersectRect(&a, &source, &a))
                continue;
            uint8_t* out = canvas.pixels + size_t(a.y) * size_t(canvas.pitch) + size_t(a.x) * 4;
            Convert(out, size_t(canvas.pitch), 4, false, pixels, pitch,
                    SDL_Rect{a.x + at.x, a.y + at.y, a.w, a.h}, s.lookup.data());
            WaylandDrawn(window, a);
        }
    };
    draw(s.window, s.at);
    for (const Part& p : s.more) draw(p.window, p.at);
    StreamedDone();
}

// PYXLE_REPORT_FIRST_FRAME=1 (read once): the process's first present, and its first present
// of anything but black, each write one line with the wall-clock time to stderr, so that a
// script can measure the time from start to the first frame on screen.
class FirstFrameReport {
public:
    void Note(const uint8_t* pixels, int32_t pitch, const std::vector<SDL_Rect>& rects,
              const PALETTEENTRY* palette) {
        if (!wanted_ || (presented_ && pictured_)) return;
        if (!presented_) {
            presented_ = true;
            Write("first present");
        }
        if (AnyColour(pixels, pitch, rects, palette)) {
            pictured_ = true;
            Write("first picture");
        }
    }

private:
    static bool Wanted() {
        const char* value = std::getenv("PYXLE_REPORT_FIRST_FRAME");
        return value && std::strcmp(value, "1") == 0;
    }

    static bool AnyColour(const uint8_t* pixels, int32_t pitch, const std::vector<SDL_Rect>& rects,
                          const PALETTEENTRY* palette) {
        for (const SDL_Rect& r : rects)
            for (int32_t y = r.y; y < r.y + r.h; y++) {
                const uint8_t* row = pixels + size_t(y) * size_t(pitch);
                for (int32_t x = r.x; x < r.x + r.w; x++) {
                    const PALETTEENTRY& c = palette[row[x]];
                    if (c.peRed || c.peGreen || c.peBlue) return true;
                }
            }
        return false;
    }

    static void Write(const char* what) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::fprintf(stderr, "pyxle: %s at %lld.%06ld\n", what, static_cast<long long>(now.tv_sec),
                     now.tv_nsec / 1000);
    }

    bool wanted_ = Wanted();
    bool presented_ = false;
    bool pictured_ = false;
};

FirstFrameReport gFirstFrameReport;

} // namespace

void ShowRects(uint32_t surface, const uint8_t* pixels, int32_t pitch, int32_t width,
               int32_t height, const RECT* rects, int32_t count, const PALETTEENTRY* palette) {
    auto it = S().surfaces.find(surface);
    if (it == S().surfaces.end() || !pixels || !rects || !palette || count <= 0) return;
    Surface& s = it->second;
    if (!s.shown) {
        S().lastPump = 0; // mapping the window and taking the focus send events back
        for (const Part& p : s.more) SDL_ShowWindow(p.window);
        SDL_ShowWindow(s.window);
        if (!s.adopted) WaylandKeepSize(s.window);
        // A new window of our own takes the keyboard, also where no window manager gives it.
        if (!s.adopted) SDL_SetWindowInputFocus(s.window);
        s.shown = true;
        GrabWhenShown(surface);
    }
    if (OnWayland()) {
        std::vector<SDL_Rect> clipped = Clip(rects, count, width, height);
        if (const SDL_PixelFormat* format = WaylandFormat(); format && !clipped.empty()) {
            UpdateLookup(s, format, palette);
            ShowOnWayland(s, pixels, pitch, width, height, clipped);
            gFirstFrameReport.Note(pixels, pitch, clipped, palette);
        }
        return;
    }
    // Only what lies in the pixels, on the window directly where it takes our pieces.
    if (const SDL_PixelFormat* format = DirectFormat(surface)) {
        std::vector<SDL_Rect> clipped = Clip(rects, count, width, height);
        UpdateLookup(s, format, palette);
        if (ShowDirect(surface, s, pixels, pitch, clipped)) {
            gFirstFrameReport.Note(pixels, pitch, clipped, palette);
            return;
        }
    }
    // Asked for every time: SDL makes it anew after the window changed size.
    SDL_Surface* target = SDL_GetWindowSurface(s.window);
    if (!target || !target->pixels || target->format->BytesPerPixel < 1 ||
        target->format->BytesPerPixel > 4)
        return;
    UpdateLookup(s, target->format, palette);
    // Only what lies in both the pixels and the window surface.
    int32_t right = std::min(width, target->w), bottom = std::min(height, target->h);
    std::vector<SDL_Rect> clipped = Clip(rects, count, right, bottom);
    if (clipped.empty()) return;
    ShowInWindowSurface(s, target, pixels, pitch, clipped, right);
    gFirstFrameReport.Note(pixels, pitch, clipped, palette);
}

void UpdateShown() {
    PutDirect();
    WaylandCommit();
    for (auto& [id, s] : S().surfaces) {
        if (s.unshown.empty()) continue;
        std::vector<SDL_Rect> rects = MergeRects(std::move(s.unshown));
        s.unshown.clear();
        S().lastPump = 0;
        SDL_UpdateWindowSurfaceRects(s.window, rects.data(), int(rects.size()));
    }
}

std::vector<SDL_Rect> MergeRects(std::vector<SDL_Rect> rects) {
    auto area = [](const SDL_Rect& r) { return int64_t(r.w) * int64_t(r.h); };
    auto unite = [](const SDL_Rect& a, const SDL_Rect& b) {
        int32_t l = std::min(a.x, b.x), t = std::min(a.y, b.y);
        int32_t r = std::max(a.x + a.w, b.x + b.w), bo = std::max(a.y + a.h, b.y + b.h);
        return SDL_Rect{l, t, r - l, bo - t};
    };
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; i++)
            for (size_t j = i + 1; j < rects.size(); j++) {
                SDL_Rect u = unite(rects[i], rects[j]);
                if (area(u) > area(rects[i]) + area(rects[j])) continue;
                rects[i] = u;
                rects.erase(rects.begin() + std::ptrdiff_t(j));
                merged = true;
                break;
            }
    }
    return rects;
}

} // namespace pyxle::platform::sdl
