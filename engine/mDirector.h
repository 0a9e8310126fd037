// The stage: an off-screen 8-bit bitmap the size of a window's client area, the window's
// screen palette, a depth-ordered ring of renderers and the rectangles changed since the last
// presentation. Each tick fires timers, tests hits, recomposes and presents only the changes.
#pragma once

#include "engine/mDirectorRuns.h"
#include "graphics/mBitmap.h"
#include "platform/windef.h"

#include <cstdint>

class mRenderer;
class mRenderSolid;

// One changed rectangle of the stage, right and bottom exclusive.
struct DirtyRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    DirtyRect* next;
};

class mDirector : public mBitmap {
public:
    static constexpr int32_t kSentinel = 32000; // every coordinate of record 0

    mDirector(HWND hwnd, int32_t capacity);
    // Puts the window's previous palette back; detaches the renderers without destroying them.
    ~mDirector() override;

    // A new empty pool of n records; changes recorded so far are forgotten.
    void SetDirtyCapacity(int32_t n);
    // Colour-table entries first .. first + count - 1; the first call also makes the palette.
    void SetPaletteEntries(const RGBQUAD* colors, int32_t first, int32_t count);

    void AddRenderer(mRenderer* renderer);
    void RemoveRenderer(mRenderer* renderer);
    // After a depth change: moves the renderer to its place in the ring.
    void ResortRenderer(mRenderer* renderer);

    // Records the rectangles, clipped to the stage and widened to 4-pixel columns, as changed.
    void Invalidate(const RECT* rects, int32_t count = 1);
    // RunTimers, TestHits, Compose, Present.
    void Tick();

    // Internal steps, public for callers that drive a frame in pieces.
    void AddDirtyRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void Compose();
    void Present();
    void RunTimers();
    void TestHits();
    // 1 with the strict intersection in `out`; 0 when the two only touch or are apart.
    static int32_t IntersectRects(RECT* out, const RECT* a, const RECT* b);

    mRenderSolid* background;
    HWND window;
    HPALETTE previousPalette;
    HPALETTE palette;
    DirtyRect* dirtyRects;
    int32_t dirtyCapacity;
    int32_t dirtyCount;   // records in the list, the sentinel included
    DirtyRect* freeRects; // the pool's records not in the list
    mRenderer* renderers;
    HGLOBAL dirtyBlock; // the global block that dirtyRects lies in

private:
    void FreeDirtyPool();
    // The list emptied and every record but the sentinel put on the free chain.
    void EmptyDirtyList();
    void ReleaseDirtyRect(DirtyRect* record);
    // The list replaced by one record bounding all of it and the given rectangle.
    void CollapseDirtyList(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // visit(rects, count) over the changed area, joined where the list is short enough.
    template <class Visit> void ForEachChangedBatch(Visit&& visit);
    // Every renderer, back to front, into the parts of `area` it covers.
    void ComposeArea(const RECT* area, int32_t count);
    // Links `renderer` into the ring by depth, after renderers of equal depth.
    void InsertRenderer(mRenderer* renderer);
    void UnlinkRenderer(mRenderer* renderer);
    void NotifyPaletteChange();

    changed_area::Joined joined;
};
