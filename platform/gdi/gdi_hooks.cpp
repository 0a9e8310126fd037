// Test hooks of GDI: its reset, the kind of display from the start, and the system palette as
// it stands.
#include "platform/gdi/gdi_private.h"
#include "platform/testing.h"
#include "platform/testing/reset.h"

#include <algorithm>

void pyxle::platform::ResetGdi() {
    gdi::S() = gdi::State{};
    gdi::S(); // the display and stock objects as at start
}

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
