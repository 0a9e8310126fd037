// What the message queue asks of wave output: finished buffers come back as MM_WOM_DONE while
// the thread looks at its queue, and an idle wait ends when the next one is due.
#pragma once

#include <cstdint>

namespace pyxle::platform::mmsystem {

// Posts MM_WOM_DONE for every buffer that its output has finished since the last look.
void PostFinishedWaveBuffers();
// Milliseconds until the next queued buffer should have played; UINT32_MAX when none plays.
uint32_t MsUntilWaveDone();

} // namespace pyxle::platform::mmsystem
