// What the screen-saver library tells the user of its command line. Each answers the exit
// status to end with.
#pragma once

#include <cstdint>
#include <string>

namespace pyxle::platform::scrnsave {

// The usage text on standard output: 0.
int ShowUsage();
// "pyxle: PROBLEM" and the usage text on standard error: 1.
int RefuseCommandLine(const std::string& problem);
// No window of that id to draw a preview in: 1.
int RefusePreviewWindow(uintptr_t window);
// No display to show windows on (`why` names DISPLAY): 1.
int RefuseNoDisplay(const std::string& why);
// A preview (/p, --window-id, --root) on a display that lends no other program's window to
// draw inside, as a Wayland compositor (`display` names its kind): 1.
int RefuseNoForeignWindows(const char* display);
// On standard error: the password is on, but the display cannot hold keyboard and mouse for a
// lock, so the saver runs without one and the compositor's own locker is the one to use.
void TellNoLock(const char* display);

} // namespace pyxle::platform::scrnsave
