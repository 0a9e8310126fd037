// Each area of the platform puts its state back to the start for TestResetPlatform.
#pragma once

namespace pyxle::platform {

void ResetClock();
void ResetKernel();
void ResetUser();
void ResetGdi();
void ResetRegistry();
void ResetMmsystem();
void ResetWaveOut();

} // namespace pyxle::platform
