// The saver's two kinds of figure, drawn on the background entry. `turn` runs from 0 to 1
// over one loop of the animation; turn 1 draws the same picture as turn 0.
#pragma once

#include <cstdint>
#include <vector>

namespace art {

// A faceted golden star turning about its upright axis (half a revolution a loop, which its
// symmetry makes a whole one).
std::vector<uint8_t> DrawStar(int size, double turn);
// A banded planet with a tilted ring, spinning (a quarter revolution a loop: its bands and
// storms repeat four times around it).
std::vector<uint8_t> DrawPlanet(int size, double turn);

} // namespace art
