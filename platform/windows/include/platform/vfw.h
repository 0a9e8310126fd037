// The video compression manager on Windows: the system's own (msvfw32), to which the
// platform adds its decompressors for the handlers the system has none for.
#pragma once

#include "platform/gdi.h"
#include "platform/mmsystem.h"

#include <vfw.h>

namespace pyxle::platform::vfw {

// ICOpen, where an empty handler code (which AVI files give uncompressed video) opens the
// decompressor of uncompressed pictures, "DIB ", as on Linux: the system's manager would answer
// it with whichever of its decompressors opens first.
HIC OpenDecompressor(DWORD fccType, DWORD fccHandler, UINT wMode);

} // namespace pyxle::platform::vfw

#define ICOpen(fccType, fccHandler, wMode)                                                         \
    pyxle::platform::vfw::OpenDecompressor(fccType, fccHandler, wMode)
