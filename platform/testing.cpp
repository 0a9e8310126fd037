// Puts the whole platform back to the start, area by area.
#include "platform/testing.h"
#include "platform/detail/reset.h"

void TestResetPlatform() {
    using namespace pyxle::platform;
    ResetUser(); // destroys windows first, while their GDI objects still exist
    ResetGdi();
    ResetRegistry();
    ResetMmsystem();
    ResetKernel();
    ResetClock();
}
