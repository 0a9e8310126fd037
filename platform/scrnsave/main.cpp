// The process entry of a screen saver: the display first where the mode needs one, then the
// mode of the command line with the program's own callbacks. Kept apart so that tests can run
// the library without it.
#include "platform/display.h"
#include "platform/scrnsave.h"
#include "platform/scrnsave/command_line.h"
#include "platform/scrnsave/messages.h"

#include <string>

using namespace pyxle::platform::scrnsave;

namespace {

bool NeedsDisplay(Mode mode) {
    return mode != Mode::Help && mode != Mode::Invalid && mode != Mode::ChangePassword;
}

} // namespace

int ScreenSaverMain(int argc, char** argv) {
    if (NeedsDisplay(ParseCommandLine(argc, argv).mode)) {
        std::string why;
        if (!pyxle::platform::UseDisplayBackend(&why)) return RefuseNoDisplay(why);
    }
    return RunScreenSaver(
        argc, argv,
        ScreenSaverCallbacks{ScreenSaverProc, ScreenSaverConfigureDialog, RegisterDialogClasses});
}
