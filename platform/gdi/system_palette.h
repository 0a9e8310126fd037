// The system palette that GDI keeps, for the window manager to show surfaces through.
#pragma once

#include "platform/windef.h"

namespace pyxle::platform {

// The system palette (256 entries).
const PALETTEENTRY* SystemPalette();

} // namespace pyxle::platform
