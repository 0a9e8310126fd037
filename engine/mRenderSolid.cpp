/*
 * Keeps the wanted colour apart from its stage index: SetColor and OnPaletteChange look the index
 * up again and invalidate the bounds, and Render fills with the index found last. Off a stage the
 * colour is only stored, and its lookup waits for OnPaletteChange.
 */
#include "engine/mRenderSolid.h"
#include "engine/mDirector.h"

mRenderSolid::mRenderSolid(const RECT* rect) : color{0, 0, 0, 0}, colorIndex(0) {
    // A null rectangle leaves both areas at the base's zeros.
    if (rect) {
        bounds = *rect;
        hitRect = *rect;
    }
}

mRenderSolid::~mRenderSolid() = default;

// The stage colour nearest to `color`; 0 when the stage has no colour table.
static int32_t NearestIndex(mDirector* stage, const RGBQUAD* color) {
    int32_t index = stage->NearestColor(color);
    return index < 0 ? 0 : index;
}

void mRenderSolid::SetColor(const RGBQUAD* newColor) {
    if (!newColor) return;
    color = *newColor;
    if (!stage) return;
    colorIndex = NearestIndex(stage, &color);
    stage->Invalidate(&bounds, 1);
}

void mRenderSolid::Render(const RECT* rects, int32_t count) {
    if (stage) stage->FillRects(uint8_t(colorIndex), rects, count);
}

void mRenderSolid::OnPaletteChange() {
    if (!stage) return;
    colorIndex = NearestIndex(stage, &color);
    stage->Invalidate(&bounds, 1);
}
