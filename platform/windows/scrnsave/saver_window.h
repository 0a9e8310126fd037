// The saver window on Windows: the shared class and full-screen window, and the preview inside
// the window that the system names.
#pragma once

#include "platform/scrnsave/saver_core.h"

namespace pyxle::platform::scrnsave {

// The preview window: a visible child of `parent` filling its client area. Null when `parent`
// is no window or the child cannot be made.
HWND CreatePreviewSaver(HWND parent);

} // namespace pyxle::platform::scrnsave
