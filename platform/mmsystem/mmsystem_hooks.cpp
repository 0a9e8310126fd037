// Test hooks of the multimedia area: the resets of wave output and of the file service, and
// what the wave device says it can do.
#include "platform/backend/backend.h"
#include "platform/mmsystem/mmsystem_private.h"
#include "platform/testing.h"
#include "platform/testing/reset.h"

void pyxle::platform::ResetWaveOut() {
    using namespace mmsystem;
    while (!S().devices.empty()) CloseDevice(*S().devices.begin());
    S() = State{};
    SelectAudio(kHeadlessAudio);
}

void pyxle::platform::ResetMmsystem() {
    using namespace mmsystem;
    while (!OpenFiles().empty()) CloseFile(*OpenFiles().begin());
}

using namespace pyxle::platform::mmsystem;

void TestSetWaveCaps(DWORD formats, DWORD support) {
    S().formats = formats;
    S().support = support;
}
