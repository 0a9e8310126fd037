// Choosing what shows the windows: a program calls this once at start, before making windows.
#pragma once

namespace pyxle::platform {

// Selects the SDL2 backend on the current display. Without a display it says so on stderr,
// keeps the headless backend and answers false.
bool UseDisplayBackend();

// Sends wave output to the machine's sound through SDL2 (the display backend does so too).
// The sound system is asked only when a program first asks for wave output; where there is
// none, waveOutGetNumDevs answers 0.
void UseSoundOutput();

} // namespace pyxle::platform
