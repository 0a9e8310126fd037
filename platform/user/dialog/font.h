// The dialog font: the platform's sans font at 8 points, rasterised without smoothing so that
// text stays in the palette's colours. Used by the dialog manager, its controls and menus.
#pragma once

#include "platform/windef.h"

#include <cstddef>
#include <cstdint>

namespace pyxle::platform::font {

struct Metrics {
    int32_t averageWidth; // of the letters a-z and A-Z, rounded
    int32_t height;       // of a line
};

// Fixed metrics of 6 by 13 when no font can be found; text then draws nothing.
const Metrics& DialogMetrics();
int32_t TextWidth(const char* text, size_t length);
// Draws the text with its line's top-left corner at (x, y) of 8-bit pixels, only within clip.
void DrawText(uint8_t* pixels, int32_t pitch, const RECT& clip, int32_t x, int32_t y,
              const char* text, size_t length, uint8_t color);

} // namespace pyxle::platform::font
