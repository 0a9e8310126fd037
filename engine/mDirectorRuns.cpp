// A sweep down the stage over the changed records, which never overlap: at each row where a
// record starts or ends, the records crossing the next band are joined into spans where one's
// right meets the next one's left, and a span equal to one of the band above continues its
// rectangle downwards.
#include "engine/mDirectorRuns.h"
#include "engine/mDirector.h"

#include <algorithm>
#include <climits>

namespace changed_area {
namespace {

struct Open {
    int32_t left, right, top;
};

// The list's records in list order, at most kMaxRecords of them; -1 for more.
int32_t Gather(const DirtyRect* sentinel, RECT* records) {
    int32_t n = 0;
    for (const DirtyRect* d = sentinel->next; d != sentinel; d = d->next) {
        if (n == kMaxRecords) return -1;
        records[n++] = RECT{d->left, d->top, d->right, d->bottom};
    }
    return n;
}

// The records sorted by top (as the list keeps them) join the sweep in their order.
int32_t Sweep(const RECT* records, int32_t n, RECT* out, int32_t capacity) {
    int32_t active[kMaxRecords]; // crossing the current band, by left
    Open spans[kMaxRecords], openRuns[2][kMaxRecords];
    Open* open = openRuns[0]; // rectangles still growing, by left
    Open* kept = openRuns[1];
    int32_t activeCount = 0, openCount = 0, count = 0, next = 0;
    while (next < n || activeCount > 0) {
        int32_t y = next < n ? records[next].top : INT_MAX;
        for (int32_t i = 0; i < activeCount; i++)
            y = std::min<int32_t>(y, records[active[i]].bottom);

        int32_t staying = 0;
        for (int32_t i = 0; i < activeCount; i++) {
            if (records[active[i]].bottom != y) active[staying++] = active[i];
        }
        activeCount = staying;
        for (; next < n && records[next].top == y; next++) {
            int32_t at = activeCount++;
            while (at > 0 && records[active[at - 1]].left > records[next].left) {
                active[at] = active[at - 1];
                at--;
            }
            active[at] = next;
        }

        int32_t spanCount = 0;
        for (int32_t i = 0; i < activeCount; i++) {
            const RECT& r = records[active[i]];
            if (spanCount > 0 && spans[spanCount - 1].right == r.left) {
                spans[spanCount - 1].right = r.right;
            } else {
                spans[spanCount++] = Open{r.left, r.right, y};
            }
        }

        // Both lists are ordered by left and hold no overlaps: one walk pairs equal spans.
        int32_t keptCount = 0, o = 0;
        auto close = [&](const Open& run) {
            if (count < capacity) out[count] = RECT{run.left, run.top, run.right, y};
            count++;
        };
        for (int32_t s = 0; s < spanCount; s++) {
            while (o < openCount && open[o].left < spans[s].left) close(open[o++]);
            if (o < openCount && open[o].left == spans[s].left) {
                if (open[o].right == spans[s].right) {
                    kept[keptCount++] = open[o++];
                    continue;
                }
                close(open[o++]);
            }
            kept[keptCount++] = spans[s];
        }
        while (o < openCount) close(open[o++]);
        std::swap(open, kept);
        openCount = keptCount;
    }
    return count <= capacity ? count : -1;
}

} // namespace

int32_t Coalesce(const DirtyRect* sentinel, RECT* out, int32_t capacity) {
    RECT records[kMaxRecords];
    int32_t n = Gather(sentinel, records);
    return n < 0 ? -1 : Sweep(records, n, out, capacity);
}

bool Joined::Holds(const DirtyRect* sentinel) const {
    if (recordCount_ < 0) return false;
    int32_t i = 0;
    for (const DirtyRect* d = sentinel->next; d != sentinel; d = d->next, i++) {
        if (i == recordCount_) return false;
        const RECT& r = records_[i];
        if (r.left != d->left || r.top != d->top || r.right != d->right || r.bottom != d->bottom)
            return false;
    }
    return i == recordCount_;
}

const RECT* Joined::Of(const DirtyRect* sentinel, int32_t* count) {
    if (!Holds(sentinel)) {
        recordCount_ = -1;
        int32_t n = Gather(sentinel, records_);
        if (n < 0) return nullptr;
        runCount_ = Sweep(records_, n, runs_, kMaxRuns);
        if (runCount_ < 0) return nullptr;
        recordCount_ = n;
    }
    *count = runCount_;
    return runs_;
}

} // namespace changed_area
