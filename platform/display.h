// Choosing what shows the windows: a program calls this once at start, before making windows.
#pragma once

#include <string>

namespace pyxle::platform {

// Selects the SDL2 backend on the current display. Without a display it keeps the headless
// backend, answers false and, with `problem`, says why there (naming DISPLAY), for the program
// to tell its user.
bool UseDisplayBackend(std::string* problem = nullptr);

// Sends wave output to the machine's sound through SDL2 (the display backend does so too).
// The sound system is asked only when a program first asks for wave output; where there is
// none, waveOutGetNumDevs answers 0.
void UseSoundOutput();

} // namespace pyxle::platform
