// The screen-saver library's reading of its command line: the Windows modes ("/s", "/p ID",
// "/c", "/a", none) and beside them the options every XScreenSaver hack takes
// ("--window-id ID", "-window-id ID", "--root", "-root"), which may also follow a Windows mode,
// as XScreenSaver's settings append "--window-id ID" to a programs line for its preview.
#pragma once

#include <cstdint>
#include <string>

namespace pyxle::platform::scrnsave {

enum class Mode {
    FullScreen,       // "s"
    Preview,          // "p" or "l" with a window id, "--window-id ID", "--root"
    Configure,        // "c": owned by the foreground window
    ConfigureNoOwner, // no argument
    ChangePassword,   // "a"
    Help,             // "--help", "-h": the usage text on standard output
    Invalid,          // anything else: `problem` says what, with the usage text after it
};

struct Command {
    Mode mode = Mode::Invalid;
    uintptr_t window = 0; // the preview's window id; 0 with `root`
    bool root = false;    // the preview draws on the root window (or XScreenSaver's window)
    std::string problem;  // for Mode::Invalid: one line, without the program's name
};

// The arguments after the program path. A window id is decimal or hexadecimal with "0x".
// Of several window options the last one counts.
Command ParseCommandLine(int argc, char** argv);
// The same over one line, split at blanks.
Command ParseCommandLine(const std::string& line);

// A window id as the command line and XSCREENSAVER_WINDOW give it: decimal, or hexadecimal
// with "0x"; 0 for anything else (empty, a sign, other characters, too large a number).
uintptr_t ParseWindowId(const std::string& text);

// The usage text, ending in a newline.
const char* UsageText();

} // namespace pyxle::platform::scrnsave
