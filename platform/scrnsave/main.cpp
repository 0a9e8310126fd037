// The process entry of a screen saver: the display first where the mode needs one, then the
// mode of the command line with the program's own callbacks. Kept apart so that tests can run
// the library without it.
#include "platform/display.h"
#include "platform/scrnsave.h"
#include "platform/scrnsave/command_line.h"
#include "platform/scrnsave/messages.h"
#include "platform/scrnsave/password.h"

#include <cstdio>
#include <string>

using namespace pyxle::platform::scrnsave;

namespace {

bool NeedsDisplay(Mode mode) {
    return mode != Mode::Help && mode != Mode::Invalid && mode != Mode::ChangePassword;
}

} // namespace

int ScreenSaverMain(int argc, char** argv) {
    Mode mode = ParseCommandLine(argc, argv).mode;
    std::string why;
    if (NeedsDisplay(mode) && !pyxle::platform::UseDisplayBackend(&why))
        return RefuseNoDisplay(why);
    // Told in a box where there is a display, else on standard output.
    if (mode == Mode::ChangePassword && !pyxle::platform::UseDisplayBackend(&why)) {
        std::printf("%s\n", kChangePasswordText);
        return 0;
    }
    return RunScreenSaver(
        argc, argv,
        ScreenSaverCallbacks{ScreenSaverProc, ScreenSaverConfigureDialog, RegisterDialogClasses});
}
