// The screen-saver library's reading of its command line.
#pragma once

#include <cstdint>
#include <string>

namespace pyxle::platform::scrnsave {

enum class Mode {
    FullScreen,       // "s"
    Preview,          // "p" or "l" with a window handle
    Configure,        // "c": owned by the foreground window
    ConfigureNoOwner, // no argument
    ChangePassword,   // "a"
    Invalid,          // anything else, or a preview without a usable handle
};

struct Command {
    Mode mode = Mode::Invalid;
    uintptr_t window = 0; // the preview's window handle
};

// The arguments after the program path, joined by blanks, as one command line.
Command ParseCommandLine(int argc, char** argv);
Command ParseCommandLine(const std::string& line);

} // namespace pyxle::platform::scrnsave
