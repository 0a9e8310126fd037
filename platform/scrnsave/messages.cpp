// The library's messages to the user of its command line.
#include "platform/scrnsave/messages.h"

#include "platform/scrnsave/command_line.h"

#include <cinttypes>
#include <cstdio>

namespace pyxle::platform::scrnsave {

// Help that was asked for is a success; RefuseCommandLine sends the same text to standard error
// with 1.
int ShowUsage() {
    std::fputs(UsageText(), stdout);
    return 0;
}

int RefuseCommandLine(const std::string& problem) {
    // The format ends the `problem` line; UsageText brings its own last newline.
    std::fprintf(stderr, "pyxle: %s\n%s", problem.c_str(), UsageText());
    return 1;
}

int RefusePreviewWindow(uintptr_t window) {
    // The id is printed both ways the command line takes it, such as 0x1f and 31, so `window` is
    // passed twice.
    std::fprintf(stderr,
                 "pyxle: no window 0x%" PRIxPTR " (%" PRIuPTR
                 ") on this display to show the preview in;\n"
                 "xwininfo prints the id of the window you click on.\n",
                 window, window);
    return 1;
}

// RunScreenSaver calls this before it registers the saver class or makes a window, so nothing has
// to be undone.
int RefuseNoForeignWindows(const char* display) {
    std::fprintf(stderr,
                 "pyxle: no preview on %s: it lends no other program's window to draw in (/p, "
                 "--window-id and --root need one);\n"
                 "pyxle /s shows the saver full screen, pyxle /c the settings with their own "
                 "preview.\n",
                 display);
    return 1;
}

// Gives no exit status, since this is a notice and not a refusal.
void TellNoLock(const char* display) {
    std::fprintf(stderr,
                 "pyxle: the saver password is on, but on %s no program can hold the keyboard "
                 "and the mouse, so this saver does not lock the screen: a key, a click or a move "
                 "ends it without a password.\n"
                 "The compositor's own locker locks the screen (for sway: swayidle ... lock "
                 "'swaylock').\n",
                 display);
}

// ScreenSaverMain ends with this status without reaching RunScreenSaver.
int RefuseNoDisplay(const std::string& why) {
    std::fprintf(stderr, "pyxle: cannot open the display (%s)\n", why.c_str());
    return 1;
}

} // namespace pyxle::platform::scrnsave
