// The one palette of the saver's artwork: the display's twenty static colours at 0-9 and
// 246-255, shading ramps in between, and the background entry 245.
#pragma once

#include "writers/FlcWriter.h"

#include <cstdint>

namespace art {

// Each ramp runs from near black through its hue to a near-white highlight.
enum class Ramp { Gold, Teal, Violet, Ice };

// The background of every picture. The About box gives this entry the dialog's own colour,
// so it is the one middle entry no figure uses.
constexpr uint8_t kBackground = 245;

const flc::Palette& Palette();
// The ramp's entry for a brightness (0 black, 1 the highlight; clamped).
uint8_t Shade(Ramp ramp, double brightness);

} // namespace art
