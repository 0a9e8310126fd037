// Test hooks of GDI: the kind of display from the start, and the system palette as it stands.
#include "platform/gdi/gdi_private.h"
#include "platform/testing.h"

#include <algorithm>

using namespace pyxle::platform::gdi;

void TestSetDisplayNoStatic(bool noStatic) {
    S().noStaticAtStart = noStatic;
    ResetDisplay();
    SystemPaletteChanged();
}

void TestSetDisplayNoPalette(bool noPalette) {
    S().noPalette = noPalette;
    ResetDisplay();
    SystemPaletteChanged();
}

void TestSystemPalette(PALETTEENTRY entries[256]) {
    std::copy_n(S().system, 256, entries);
}
