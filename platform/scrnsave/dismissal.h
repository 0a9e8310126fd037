// The screen-saver library's rules about the saver window's messages that are the same on
// every system it runs on: what ends the full-screen saver, and what the library keeps from
// the program. Both the Linux library and the Windows one apply them.
#pragma once

#include "platform/user.h"

namespace pyxle::platform::scrnsave {

// A mouse move ends the full-screen saver when it goes further than this from the last
// position, the horizontal and vertical distance added up.
inline constexpr int kMoveTolerance = 4;

// The full-screen dismissal rules: a key press, a mouse button press, or a mouse move of more
// than kMoveTolerance pixels from the last position seen (the first move only sets it).
class DismissalRules {
public:
    // Whether `message` (with its lParam) asks the saver to close; notes a move's position.
    bool Dismisses(UINT message, LPARAM lParam);
    // Forgets the last position (a new saver window).
    void Reset() { havePosition_ = false; }

private:
    bool havePosition_ = false;
    POINT lastPosition_{};
};

// Keyboard and mouse messages: once the close was accepted, none reaches the program.
bool IsInput(UINT message);
// The system commands that switch windows or start a saver, which the full-screen saver
// swallows.
bool IsBlockedCommand(WPARAM command);

} // namespace pyxle::platform::scrnsave
