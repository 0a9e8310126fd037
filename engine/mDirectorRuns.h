// The changed area of a frame in fewer, wider rectangles: records side by side in a band of
// rows become one rectangle, and rectangles of equal columns that meet end to end become one
// taller one. The pixels covered are exactly the records' pixels, each once.
#pragma once

#include "engine/mDirector.h"
#include "platform/windef.h"

#include <cstdint>

namespace changed_area {

// Lists with more records than this are taken record by record.
constexpr int32_t kMaxRecords = 128;
// No list of kMaxRecords records needs more: each record starting in a band adds at most one
// rectangle, each ending one at most two.
constexpr int32_t kMaxRuns = 3 * kMaxRecords;

// The rectangles covering the records of the list through `sentinel`, in no particular order;
// -1 when the list has more than kMaxRecords records or would need more than `capacity`.
int32_t Coalesce(const DirtyRect* sentinel, RECT* out, int32_t capacity);

// visit(rects, count) for the whole changed area, once with the coalesced rectangles or, for
// long lists, in batches of records as they are.
template <class Visit> void ForEachBatch(const DirtyRect* sentinel, Visit&& visit) {
    RECT rects[kMaxRuns];
    int32_t count = Coalesce(sentinel, rects, kMaxRuns);
    if (count >= 0) {
        if (count > 0) visit(static_cast<const RECT*>(rects), count);
        return;
    }
    count = 0;
    for (const DirtyRect* d = sentinel->next; d != sentinel; d = d->next) {
        rects[count++] = RECT{d->left, d->top, d->right, d->bottom};
        if (count == kMaxRuns) {
            visit(static_cast<const RECT*>(rects), count);
            count = 0;
        }
    }
    if (count > 0) visit(static_cast<const RECT*>(rects), count);
}

} // namespace changed_area
