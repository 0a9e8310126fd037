// The process entry of a screen saver: the display first, then the mode of the command line
// with the program's own callbacks. Kept apart so that tests can run the library without it.
#include "platform/display.h"
#include "platform/scrnsave.h"

int ScreenSaverMain(int argc, char** argv) {
    pyxle::platform::UseDisplayBackend();
    return RunScreenSaver(
        argc, argv,
        ScreenSaverCallbacks{ScreenSaverProc, ScreenSaverConfigureDialog, RegisterDialogClasses});
}
