// What the platform does when the process is asked to end (SIGTERM, SIGINT, the session
// ending): by default it posts WM_QUIT; a library that owns the program's main window may
// answer instead, as the screen-saver library does by destroying its window.
#pragma once

namespace pyxle::platform {

// Null puts the default back. Reset with the rest of the platform.
void SetQuitHandler(void (*handler)());

} // namespace pyxle::platform
