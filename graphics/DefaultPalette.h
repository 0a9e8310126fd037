// The built-in default palette: entries 0-9 and 246-255 near the static colours of a
// 20-colour display, 10-230 spread over the colour space, 231-245 near-black blues 1 to 15.
#pragma once

#include <cstdint>

extern const uint8_t kDefaultPalette[256][3]; // red, green, blue
