// Choosing what shows the windows: a program calls this once at start, before making windows.
#pragma once

namespace pyxle::platform {

// Selects the SDL2 backend on the current display. Without a display it says so on stderr,
// keeps the headless backend and answers false.
bool UseDisplayBackend();

} // namespace pyxle::platform
