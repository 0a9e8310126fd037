// The renderer that fills its area with one colour: the stage's background.
#pragma once

#include "engine/mRenderer.h"
#include "platform/windef.h"

#include <cstdint>

class mRenderSolid : public mRenderer {
public:
    explicit mRenderSolid(const RECT* rect);
    ~mRenderSolid() override;

    // Copies the colour; on a stage, picks the nearest stage colour and redraws.
    void SetColor(const RGBQUAD* newColor);

    void Render(const RECT* rects, int32_t count) override;
    void OnPaletteChange() override;

    RGBQUAD color;
    int32_t colorIndex;
};
