// The saver window on Windows: its class, its creation in either mode, and what the library
// does with its messages before and after the program's procedure.
#pragma once

#include "platform/user.h"

namespace pyxle::platform::scrnsave {

inline constexpr char kSaverTitle[] = "Screen Saver";
inline constexpr char kPreviewTitle[] = "Preview";

// Registers the saver window class, whose windows hand their messages to `programProc` after
// the library's own handling; false when it cannot be registered.
bool RegisterSaverClass(WNDPROC programProc);

// The full-screen saver window: top-most, pop-up, over every monitor. Null on failure.
HWND CreateFullScreenSaver();
// The preview window: a visible child of `parent` filling its client area. Null when `parent`
// is no window or the child cannot be made.
HWND CreatePreviewSaver(HWND parent);

} // namespace pyxle::platform::scrnsave
