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

} // namespace pyxle::platform::scrnsave
