// Puts the whole platform back to the start, area by area.
#include "platform/testing/reset.h"
#include "platform/testing.h"

void TestResetPlatform() {
    using namespace pyxle::platform;
    ResetUser(); // destroys windows first, while their GDI objects still exist
    ResetGdi();
    ResetRegistry();
    ResetMmsystem();
    ResetKernel();
    ResetClock();
}
