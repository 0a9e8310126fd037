// The saver window: its class, its creation in either mode, and what the library does with
// its messages before and after the program's procedure.
#pragma once

#include "platform/user.h"

#include <cstdint>

namespace pyxle::platform::scrnsave {

inline constexpr char kSaverTitle[] = "Screen Saver";
inline constexpr char kPreviewTitle[] = "Preview";

// Registers the saver window class, whose windows hand their messages to `programProc` after
// the library's own handling; false when it cannot be registered.
bool RegisterSaverClass(WNDPROC programProc);

// The full-screen saver window: top-most, pop-up, covering the screen. Null on failure.
HWND CreateFullScreenSaver();
// The preview window inside `handle`: a child of that window when it is one of ours, else a
// window drawn inside the native window of that id. Null when neither exists.
HWND CreatePreviewSaver(uintptr_t handle);

} // namespace pyxle::platform::scrnsave
