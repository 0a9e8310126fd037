// The configuration dialog's procedure. The dialog itself is not written yet: the library
// tells the user so instead of opening it, and the procedure handles nothing.
#include "platform/scrnsave.h"

BOOL CALLBACK ScreenSaverConfigureDialog(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}
