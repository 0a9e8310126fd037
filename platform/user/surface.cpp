// The 8-bit pixels of top-level windows, where child windows lie in them, and showing them
// through the backend.
#include "platform/gdi/system_palette.h"
#include "platform/user/draw_target.h"
#include "platform/user/user_private.h"

#include <algorithm>

namespace pyxle::platform {
namespace user {
namespace {

// Larger windows keep pixels for this much of themselves only (the rest is clipped away).
constexpr int32_t kMaxPixelSide = 8192;

// An empty overlap becomes all zeros, so Show can test one pair of edges, and further
// intersections with it stay empty.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) r = RECT{0, 0, 0, 0};
    return r;
}

void Show(const Window& w, const RECT& rect) {
    // Drawing into a hidden window still changes its pixels; they just are not sent to the backend
    // until a later call finds it visible.
    if (!w.surface || !(w.style & WS_VISIBLE)) return;
    RECT r = Intersect(rect, RECT{0, 0, w.pixelWidth, w.pixelHeight});
    if (r.right == r.left) return;
    B().ShowRects(w.surface, w.pixels.get(), w.pixelWidth, w.pixelWidth, w.pixelHeight, &r, 1,
                  SystemPalette());
}

} // namespace

void ResizePixels(Window& w) {
    int32_t width = std::clamp(w.rect.right - w.rect.left, 0, kMaxPixelSide);
    int32_t height = std::clamp(w.rect.bottom - w.rect.top, 0, kMaxPixelSide);
    // The old block must live until the copy below is done, so the new one is allocated beside it.
    PixelMemory pixels = AllocatePixelMemory(size_t(width) * size_t(height));
    if (!pixels) {
        // No memory for them: a window without pixels, which shows nothing.
        width = height = 0;
        pixels = AllocatePixelMemory(1);
    }
    // Keeps the top-left part common to both sizes. Going from 300x200 to 400x150 keeps 300x150,
    // copied row by row because rows start 300 bytes apart in the old block and 400 in the new.
    // After a failed allocation both counts are 0 and nothing is copied.
    int32_t keepWidth = std::min(width, w.pixelWidth);
    int32_t keepHeight = std::min(height, w.pixelHeight);
    for (int32_t y = 0; y < keepHeight; y++)
        std::copy_n(w.pixels.get() + size_t(y) * size_t(w.pixelWidth), keepWidth,
                    pixels.get() + size_t(y) * size_t(width));
    // The pixels and both sizes change together, since the width also serves as the pitch. A
    // DrawTarget fetched earlier still points at the old block and must be fetched again.
    w.pixels = std::move(pixels);
    w.pixelWidth = width;
    w.pixelHeight = height;
}

void ShowSurface(HWND topLevel) {
    if (Window* w = Find(topLevel))
        if (IsTopLevel(*w)) Show(*w, RECT{0, 0, w->pixelWidth, w->pixelHeight});
}

} // namespace user

// Child windows have no drawing of their own to hold: their target is the top-level window's
// pixels, with an origin to add to client coordinates. True does not mean that something can be
// drawn, as the clip may be empty; Canvas checks that separately.
bool GetWindowDrawTarget(HWND hwnd, DrawTarget* target) {
    using namespace user;
    Window* w = Find(hwnd);
    if (!w || !target) return false;
    if (!w->parent) {
        // A top-level window: its own pixels, whole (every blit to the stage comes here).
        RECT clip =
            Intersect(RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top},
                      RECT{0, 0, w->pixelWidth, w->pixelHeight});
        *target = DrawTarget{
            w->pixels.get(), w->pixelWidth, w->pixelWidth, w->pixelHeight, 0, 0, clip, w->handle};
        return true;
    }
    Window* top = Find(TopLevelOf(hwnd));
    if (!top) return false;
    POINT origin = SurfaceOrigin(hwnd);
    // Starts as the child's full rectangle in surface coordinates and only shrinks from here. A
    // 100x100 child at (10, 10) in a 50x50 panel at (20, 20) begins as 30 to 130 on each axis, and
    // the panel cuts it to 30 to 70.
    RECT clip{origin.x, origin.y, origin.x + (w->rect.right - w->rect.left),
              origin.y + (w->rect.bottom - w->rect.top)};
    clip = Intersect(clip, RECT{0, 0, top->pixelWidth, top->pixelHeight});
    // A child shows only within its ancestors, and nothing while one of them is hidden.
    for (Window* a = w; a && a->parent; a = Find(a->parent)) {
        // Once zeroed, the clip stays empty through the remaining turns. The loop ends before the
        // top-level window, whose own visibility is tested in Show instead.
        if (!(a->style & WS_VISIBLE)) clip = RECT{0, 0, 0, 0};
        POINT o = SurfaceOrigin(a->handle);
        clip = Intersect(clip, RECT{o.x, o.y, o.x + (a->rect.right - a->rect.left),
                                    o.y + (a->rect.bottom - a->rect.top)});
    }
    *target = DrawTarget{top->pixels.get(),
                         top->pixelWidth,
                         top->pixelWidth,
                         top->pixelHeight,
                         origin.x,
                         origin.y,
                         clip,
                         top->handle};
    return true;
}

void SurfacePixelsChanged(HWND topLevel, const RECT& surfaceRect) {
    using namespace user;
    Window* w = Find(topLevel);
    // A child's handle is accepted and led to its top-level window, but the rectangle must already
    // be in surface coordinates.
    if (w && w->parent) w = Find(TopLevelOf(topLevel));
    if (w) Show(*w, surfaceRect);
}

void ShowAllSurfaces() {
    using namespace user;
    // Show passes the system palette with every call, so this presents unchanged pixels in the
    // palette's current colours.
    for (auto& [key, w] : S().windows)
        if (IsTopLevel(*w)) Show(*w, RECT{0, 0, w->pixelWidth, w->pixelHeight});
}

} // namespace pyxle::platform
