// The pool of changed rectangles: a sorted circular list through sentinel record 0, fed by
// Invalidate and kept free of overlaps by merging, absorbing and splitting. Unlinked records go
// back to a free chain; a rectangle that finds no free record makes the list one record that
// bounds everything, so no change is ever forgotten.
#include "engine/mDirector.h"

#include "base/GlobalBlock.h"
#include "platform/kernel.h"

#include <algorithm>

void mDirector::FreeDirtyPool() {
    FreeLockedBlock(&dirtyBlock);
    dirtyRects = nullptr;
    freeRects = nullptr;
    dirtyCapacity = 0;
    dirtyCount = 0;
}

void mDirector::EmptyDirtyList() {
    if (!dirtyRects) return;
    dirtyRects[0].next = &dirtyRects[0];
    freeRects = nullptr;
    for (int32_t i = dirtyCapacity - 1; i >= 1; i--) {
        dirtyRects[i].next = freeRects;
        freeRects = &dirtyRects[i];
    }
    dirtyCount = 1;
}

void mDirector::ReleaseDirtyRect(DirtyRect* record) {
    record->next = freeRects;
    freeRects = record;
    dirtyCount--;
}

void mDirector::CollapseDirtyList(int32_t L, int32_t T, int32_t R, int32_t B) {
    DirtyRect* sentinel = dirtyRects;
    for (DirtyRect* q = sentinel->next; q != sentinel; q = q->next) {
        L = std::min(L, q->left);
        T = std::min(T, q->top);
        R = std::max(R, q->right);
        B = std::max(B, q->bottom);
    }
    EmptyDirtyList();
    DirtyRect* record = freeRects;
    freeRects = record->next;
    *record = DirtyRect{L, T, R, B, sentinel};
    sentinel->next = record;
    dirtyCount = 2;
}

void mDirector::SetDirtyCapacity(int32_t n) {
    FreeDirtyPool();
    if (n <= 0) return;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(n) * sizeof(DirtyRect));
    if (!block) return;
    auto* records = static_cast<DirtyRect*>(GlobalLock(block));
    if (!records) {
        GlobalFree(block);
        return;
    }
    dirtyBlock = block;
    dirtyRects = records;
    dirtyCapacity = n;
    DirtyRect& sentinel = records[0];
    sentinel.left = sentinel.top = sentinel.right = sentinel.bottom = kSentinel;
    EmptyDirtyList();
}

void mDirector::Invalidate(const RECT* rects, int32_t count) {
    if (!rects) return;
    for (int32_t i = 0; i < count; i++) {
        int32_t left = std::max<int32_t>(rects[i].left, 0);
        int32_t top = std::max<int32_t>(rects[i].top, 0);
        int32_t right = std::min<int32_t>(rects[i].right, info->width);
        int32_t bottom = std::min<int32_t>(rects[i].bottom, info->height);
        if (top >= bottom || right <= left) continue;
        AddDirtyRect(left & ~3, top, (right + 3) & ~3, bottom);
    }
}

void mDirector::AddDirtyRect(int32_t L, int32_t T, int32_t R, int32_t B) {
    if (dirtyCapacity < 2 || L >= R || T >= B) return;
    DirtyRect* sentinel = dirtyRects;
    DirtyRect* before = sentinel;
    // The list is sorted by top: from the first record below the new rectangle on, none
    // touches it, so the walk may end there.
    for (DirtyRect* q = sentinel->next; q != sentinel && q->top <= B; before = q, q = q->next) {
        if (R < q->left || L > q->right || T > q->bottom) continue;
        if (L <= q->left && R >= q->right && T <= q->top && B >= q->bottom) {
            // Absorbed: the new rectangle still has to be placed.
            before->next = q->next;
            ReleaseDirtyRect(q);
            q = before;
            continue;
        }
        if (L == q->left && R == q->right) {
            before->next = q->next;
            ReleaseDirtyRect(q);
            AddDirtyRect(L, std::min(T, q->top), R, std::max(B, q->bottom));
            return;
        }
        if (T == q->top && B == q->bottom) {
            before->next = q->next;
            ReleaseDirtyRect(q);
            AddDirtyRect(std::min(L, q->left), T, std::max(R, q->right), B);
            return;
        }
        if (R > q->left && L < q->right && B > q->top && T < q->bottom) {
            // Q stays; only the parts of the new rectangle outside it are recorded. A copy: the
            // nested calls may merge Q away or collapse the list.
            const DirtyRect k = *q;
            int32_t rowTop = std::max(T, k.top), rowBottom = std::min(B, k.bottom);
            if (L < k.left) AddDirtyRect(L, rowTop, k.left, rowBottom);
            if (R > k.right) AddDirtyRect(k.right, rowTop, R, rowBottom);
            if (T < k.top) AddDirtyRect(L, T, R, k.top);
            if (B > k.bottom) AddDirtyRect(L, k.bottom, R, B);
            return;
        }
        // Touching at an edge or a corner only: keep looking.
    }
    if (!freeRects) {
        CollapseDirtyList(L, T, R, B);
        return;
    }
    DirtyRect* at = sentinel;
    while (at->next != sentinel && at->next->top < T) at = at->next;
    while (at->next != sentinel && at->next->top == T && at->next->left < L) at = at->next;
    DirtyRect* record = freeRects;
    freeRects = record->next;
    dirtyCount++;
    record->left = L;
    record->top = T;
    record->right = R;
    record->bottom = B;
    record->next = at->next;
    at->next = record;
}
