// Test hooks of wave output: what the device says it can do.
#include "platform/mmsystem/mmsystem_private.h"
#include "platform/testing.h"

using namespace pyxle::platform::mmsystem;

void TestSetWaveCaps(DWORD formats, DWORD support) {
    S().formats = formats;
    S().support = support;
}
