// The full-screen dismissal rules and the messages the library keeps from the program.
#include "platform/scrnsave/dismissal.h"

#include <cstdlib>

namespace pyxle::platform::scrnsave {
namespace {

// A quick second press can arrive as a double-click message in place of the button-down, so both
// count; releases and the wheel do not.
bool IsButtonPress(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

} // namespace

bool DismissalRules::Dismisses(UINT message, LPARAM lParam) {
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN || IsButtonPress(message)) return true;
    if (message != WM_MOUSEMOVE) return false;
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // From (100, 100), a move to (102, 102) adds up to 4 and stays; (103, 102) makes 5 and
    // dismisses.
    bool moved =
        havePosition_ &&
        std::abs(at.x - lastPosition_.x) + std::abs(at.y - lastPosition_.y) > kMoveTolerance;
    // Updated on every move, so slow drift in small steps never adds up to a dismissal.
    lastPosition_ = at;
    havePosition_ = true;
    return moved;
}

bool IsInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

bool IsBlockedCommand(WPARAM command) {
    // The system uses the low four bits itself: 0xF142 must still match SC_SCREENSAVE, 0xF140.
    switch (command & 0xFFF0) {
    case SC_NEXTWINDOW:
    case SC_PREVWINDOW:
    case SC_SCREENSAVE:
    case SC_TASKLIST:
        return true;
    default:
        return false;
    }
}

} // namespace pyxle::platform::scrnsave
