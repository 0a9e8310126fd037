// The pyxle program: the screen-saver library runs it, with the saver's resources.
#include "platform/scrnsave.h"
#include "saver/resources.h"

int main(int argc, char** argv) {
    RegisterSaverResources();
    return ScreenSaverMain(argc, argv);
}
