/*
 * Gives a stage member its neutral starting state and empty reactions, so a subclass overrides
 * only what it needs.
 */
#include "engine/mRenderer.h"
#include "engine/mDirector.h"

#include <algorithm>
#include <cstdint>

mRenderer::mRenderer()
    : stage(nullptr), next(nullptr), prev(nullptr), lastFire(0), interval(0),
      depth(0), bounds{0, 0, 0, 0}, hitId(0), hitMask(0xffffffffu), hitRect{0, 0, 0, 0},
      hitDepth(0), hitDepthHigh(0), hitDepthLow(0) {
    // With depth still 0, the half span is 16383 and the range starts as -16383 to 16383.
    mRenderer::SetHitDepth(0x7fff);
}

mRenderer::~mRenderer() {
    // Subclass parts are already gone here, so a virtual call made during removal cannot reach
    // their overrides.
    if (stage) stage->RemoveRenderer(this);
}

void mRenderer::OnAttach() {}
void mRenderer::OnDetach() {}
void mRenderer::Render(const RECT*, int32_t) {}
void mRenderer::OnTimer(uint32_t) {}
void mRenderer::OnHit(mRenderer*) {}
void mRenderer::OnPaletteChange() {}

void mRenderer::SetDepth(int32_t newDepth) {
    depth = newDepth;
    if (!stage) return;
    stage->ResortRenderer(this);
    if (stage) stage->Invalidate(&bounds, 1);
}

void mRenderer::SetHitDepth(int32_t span) {
    hitDepth = span;
    // Division drops the fraction: a span of -1 gives half 0 and a range of just the depth, while
    // -2 gives -1 and the wide range.
    int32_t half = span / 2;
    // Sums in 64 bits, held within 32: a depth near the ends of the range cannot overflow.
    int64_t high = std::min<int64_t>(int64_t(depth) + half, INT32_MAX);
    int64_t low = std::max<int64_t>(int64_t(depth) - half, INT32_MIN);
    hitDepthHigh = half < 0 ? 0x7fff : int32_t(high);
    hitDepthLow = half < 0 ? 0 : int32_t(low);
}
