// A frame: recompose the changed rectangles back to front, then copy them to the window.
#include "engine/mDirector.h"
#include "engine/mDirectorRuns.h"
#include "engine/mRenderer.h"
#include "platform/gdi.h"
#include "platform/user.h"

#include <algorithm>

int32_t mDirector::IntersectRects(RECT* out, const RECT* a, const RECT* b) {
    if (b->top >= a->bottom || a->top >= b->bottom || b->left >= a->right || a->left >= b->right) {
        return 0;
    }
    out->left = std::max(a->left, b->left);
    out->top = std::max(a->top, b->top);
    out->right = std::min(a->right, b->right);
    out->bottom = std::min(a->bottom, b->bottom);
    return 1;
}

template <class Visit> void mDirector::ForEachChangedBatch(Visit&& visit) {
    // A copy of its own: a renderer may change the list, and so the joined rectangles, while
    // the batch is visited.
    RECT batch[changed_area::kMaxRuns];
    int32_t count = 0;
    if (const RECT* rects = joined.Of(dirtyRects, &count)) {
        std::copy(rects, rects + count, batch);
        if (count > 0) visit(static_cast<const RECT*>(batch), count);
        return;
    }
    // Too many records to join: as they are, a batch at a time.
    const DirtyRect* sentinel = dirtyRects;
    for (const DirtyRect* d = sentinel->next; d != sentinel; d = d->next) {
        batch[count++] = RECT{d->left, d->top, d->right, d->bottom};
        if (count == changed_area::kMaxRuns) {
            visit(static_cast<const RECT*>(batch), count);
            count = 0;
        }
    }
    if (count > 0) visit(static_cast<const RECT*>(batch), count);
}

void mDirector::Compose() {
    if (dirtyCount <= 1 || !renderers) return;
    ForEachChangedBatch([this](const RECT* area, int32_t count) { ComposeArea(area, count); });
}

void mDirector::ComposeArea(const RECT* area, int32_t count) {
    // Records may reach 3 pixels past the right edge; renderers only ever see the stage.
    const RECT whole{0, 0, info->width, info->height};
    mRenderer* r = renderers;
    do {
        mRenderer* following = r->next;
        // Within the stage and the bounds at once: a rectangle meets both or is skipped.
        RECT visible;
        if (IntersectRects(&visible, &r->bounds, &whole)) {
            for (int32_t i = 0; i < count; i++) {
                RECT part;
                if (IntersectRects(&part, &area[i], &visible)) r->Render(&part, 1);
            }
        }
        r = following;
    } while (renderers && r != renderers);
}

void mDirector::Present() {
    if (dirtyCount <= 1) return;
    HDC dc = GetDC(window);
    if (dc) {
        if (palette) {
            SelectPalette(dc, palette, FALSE);
            RealizePalette(dc);
        }
        ForEachChangedBatch([this, dc](const RECT* area, int32_t count) {
            for (int32_t i = 0; i < count; i++) {
                RECT rect = area[i];
                rect.right = std::min<LONG>(rect.right, info->width);
                if (rect.right > rect.left) Draw(dc, &rect, rect.left, rect.top);
            }
        });
        ReleaseDC(window, dc);
    }
    EmptyDirtyList();
}

void mDirector::Tick() {
    RunTimers();
    TestHits();
    Compose();
    Present();
}
