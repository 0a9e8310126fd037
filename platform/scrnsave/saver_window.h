// The saver window on Linux: the shared class and full-screen window, and the preview inside
// a window of ours or a native one.
#pragma once

#include "platform/scrnsave/saver_core.h"

#include <cstdint>

namespace pyxle::platform::scrnsave {

// The preview window inside `handle`: a child of that window when it is one of ours, else a
// window drawn inside the native window of that id. Null when neither exists.
HWND CreatePreviewSaver(uintptr_t handle);

} // namespace pyxle::platform::scrnsave
