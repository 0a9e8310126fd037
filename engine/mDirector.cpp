// The stage's life, its ring of renderers, timers, hit tests and screen palette.
#include "engine/mDirector.h"
#include "engine/mRenderSolid.h"
#include "engine/mRenderer.h"
#include "platform/gdi.h"
#include "platform/mmsystem.h"
#include "platform/user.h"

#include <algorithm>

// Keeps renderers in a circular list sorted by rising depth, with `renderers` at the lowest, and
// drives their timers, hits and palette notices by walking it until the head comes round again.
// Adding, removing or re-sorting one records its bounds as changed; adding and removing also
// recompose at once. The constructor's order matters: the colours need the section's colour table,
// and adding the background needs the pool of changed rectangles. The background's hit mask of 0
// keeps it from testing for hits itself.
mDirector::mDirector(HWND hwnd, int32_t capacity)
    : background(nullptr), window(hwnd), previousPalette(nullptr), palette(nullptr),
      dirtyRects(nullptr), dirtyCapacity(0), dirtyCount(0), freeRects(nullptr), renderers(nullptr),
      dirtyBlock(nullptr) {
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    CreateSection(client.right, client.bottom, 0);

    RGBQUAD black[256] = {};
    SetPaletteEntries(black, 0, 256);

    SetDirtyCapacity(capacity);

    RECT whole{0, 0, client.right, client.bottom};
    background = new mRenderSolid(&whole);
    background->hitMask = 0;
    AddRenderer(background);
}

mDirector::~mDirector() {
    FreeDirtyPool();
    if (palette) {
        HDC dc = GetDC(window);
        if (dc) {
            // The old palette goes back into the window's DC before ours is deleted, so that ours
            // is not deleted while selected.
            SelectPalette(dc, previousPalette, FALSE);
            ReleaseDC(window, dc);
        }
        DeleteObject(palette);
        palette = nullptr;
    }
    if (mRenderer* head = renderers) {
        // The ring is emptied before the hooks run, so an OnDetach that reaches back into the
        // stage finds no renderers to walk.
        renderers = nullptr;
        mRenderer* r = head;
        do {
            mRenderer* following = r->next;
            r->useCount--;
            r->OnDetach();
            r->stage = nullptr;
            r = following;
        } while (r && r != head);
    }
    delete background;
    background = nullptr;
}

void mDirector::InsertRenderer(mRenderer* renderer) {
    if (!renderers) {
        renderer->next = renderer->prev = renderer;
        renderers = renderer;
        return;
    }
    // With depths 1, 3, 3, 5, a new 3 stops at the 5 and lands behind its equals. A new 9 finds no
    // place, wraps to the head and is linked before it, which is the tail. A new 0 is linked at
    // the same spot, but the last line then makes it the head.
    mRenderer* place = renderers;
    do {
        if (place->depth > renderer->depth) break;
        place = place->next;
    } while (place != renderers);
    // Just before `place`; before the head means at the end of the ring.
    renderer->next = place;
    renderer->prev = place->prev;
    place->prev->next = renderer;
    place->prev = renderer;
    if (renderers->depth > renderer->depth) renderers = renderer;
}

// Does not touch `renderers`; a caller removing the head must move the head on first.
void mDirector::UnlinkRenderer(mRenderer* renderer) {
    renderer->prev->next = renderer->next;
    renderer->next->prev = renderer->prev;
}

void mDirector::AddRenderer(mRenderer* renderer) {
    // A renderer belongs to at most one stage, and adding it twice has no effect.
    if (!renderer || renderer->stage) return;
    renderer->stage = this;
    renderer->useCount++;
    InsertRenderer(renderer);
    // Starts the interval now, so the first timer call comes one full interval after adding.
    renderer->lastFire = timeGetTime();
    renderer->OnAttach();
    renderer->OnPaletteChange();
    Invalidate(&renderer->bounds, 1);
    Compose();
}

void mDirector::RemoveRenderer(mRenderer* renderer) {
    if (!renderer || renderer->stage != this) return;
    renderer->useCount--;
    renderer->OnDetach();
    renderer->stage = nullptr;
    if (renderer == renderers) {
        if (renderer->next == renderer) {
            renderers = nullptr;
            return;
        }
        renderers = renderer->next;
    }
    // Unlinked before composing, so the area it covered is redrawn without it.
    UnlinkRenderer(renderer);
    Invalidate(&renderer->bounds, 1);
    Compose();
}

void mDirector::ResortRenderer(mRenderer* renderer) {
    if (!renderer || renderer->stage != this || renderer->next == renderer) return;
    // Without this step the insertion would start its walk from a renderer that is no longer in
    // the ring.
    if (renderer == renderers) renderers = renderer->next;
    UnlinkRenderer(renderer);
    InsertRenderer(renderer);
    Invalidate(&renderer->bounds, 1);
    renderer->SetHitDepth(renderer->hitDepth);
}

void mDirector::RunTimers() {
    if (!renderers) return;
    uint32_t now = timeGetTime();
    mRenderer* r = renderers;
    do {
        // Read before the hook, which may take `r` out of the ring.
        mRenderer* following = r->next;
        if (r->interval != 0) {
            // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0
            // to 0x10 is 32.
            uint32_t elapsed = now - r->lastFire;
            if (r->interval <= elapsed) {
                r->lastFire = now;
                // Passes on the lateness. With an interval of 50 and 170 elapsed there is one call
                // with 120, not three calls.
                r->OnTimer(elapsed - r->interval);
            }
        }
        r = following;
    } while (renderers && r != renderers);
}

void mDirector::TestHits() {
    if (!renderers) return;
    mRenderer* a = renderers;
    do {
        if (a->hitMask != 0) {
            mRenderer* b = renderers;
            do {
                RECT overlap;
                // Each ordered pair is tested separately, so `b` hears of the hit only if its own
                // mask matches the id of `a`. Depth ranges include their ends: 2..4 and 4..6 meet,
                // whereas rectangles that only touch do not.
                if (b != a && (b->hitId & a->hitMask) != 0 && a->hitDepthHigh >= b->hitDepthLow &&
                    b->hitDepthHigh >= a->hitDepthLow &&
                    IntersectRects(&overlap, &a->hitRect, &b->hitRect)) {
                    a->OnHit(b);
                }
                b = b->next;
            } while (renderers && b != renderers);
        }
        a = a->next;
    } while (renderers && a != renderers);
}

void mDirector::NotifyPaletteChange() {
    if (!renderers) return;
    mRenderer* r = renderers;
    do {
        mRenderer* following = r->next;
        r->OnPaletteChange();
        r = following;
    } while (renderers && r != renderers);
}

void mDirector::SetPaletteEntries(const RGBQUAD* colors, int32_t first, int32_t count) {
    if (info->bitCount < 1 || info->bitCount > 8 || !info->colors) return;
    const int32_t n = 1 << info->bitCount;
    if (!colors || first < 0 || first >= n || count <= 0) return;
    // Summed in 64 bits so a huge count cannot overflow, then cut to the table: first 250 with
    // count 20 ends at 255.
    int32_t last = int32_t(std::min<int64_t>(int64_t(first) + count - 1, n - 1));

    // Until a palette exists, the colours are stored without sparing the static entries, and the
    // identity palette is made from the table.
    if (!palette) {
        SetColors(colors, first, last - first + 1);
        palette = MakeIdentityPalette(0);
        if (palette) {
            HDC dc = GetDC(window);
            if (dc) {
                previousPalette = SelectPalette(dc, palette, FALSE);
                RealizePalette(dc);
                ReleaseDC(window, dc);
            }
        }
        NotifyPaletteChange();
        return;
    }

    bool same = true;
    for (int32_t i = first; i <= last && same; i++) {
        const RGBQUAD& given = colors[i - first];
        const RGBQUAD& held = info->colors[i];
        same = given.rgbBlue == held.rgbBlue && given.rgbGreen == held.rgbGreen &&
               given.rgbRed == held.rgbRed;
    }
    if (same) return;

    HDC dc = GetDC(window);
    if (!dc) return;
    int32_t reserved = 0;
    if (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) {
        // The system's static colours sit half at each end of the palette. With 20 reserved of
        // 256, entries 10 to 245 may change; a device answering -1 counts as none.
        reserved = std::clamp(GetDeviceCaps(dc, NUMCOLORS), 0, n);
    }
    const int32_t half = reserved / 2;
    if (first < half) {
        // The source pointer moves with `first`, so each colour still goes to its own index.
        colors += half - first;
        first = half;
    }
    if (last >= n - half) last = n - half - 1;
    const int32_t changed = last - first + 1;
    if (changed <= 0) {
        // Only static colours were asked for: nothing of them may change.
        ReleaseDC(window, dc);
        return;
    }

    SetColors(colors, first, changed);
    NotifyPaletteChange();

    SelectPalette(dc, palette, FALSE);
    PALETTEENTRY entries[256];
    for (int32_t i = 0; i < changed; i++) {
        const RGBQUAD& c = info->colors[first + i];
        // AnimatePalette changes only entries marked PC_RESERVED, so the flag is kept on each new
        // colour.
        entries[i] = PALETTEENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, PC_RESERVED};
    }
    AnimatePalette(palette, UINT(first), UINT(changed), entries);
    ReleaseDC(window, dc);
}
