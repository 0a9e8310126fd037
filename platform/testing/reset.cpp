// Puts the whole platform back to the start, area by area.
#include "platform/testing/reset.h"
#include "platform/testing.h"

void TestResetPlatform() {
    using namespace pyxle::platform;
    ResetWaveOut(); // devices first, while their windows still exist
    ResetUser();    // destroys windows first, while their GDI objects still exist
    ResetGdi();
    ResetRegistry();
    ResetMmsystem();
    ResetKernel();
    ResetClock();
}
