// The saver window's procedure and the paced frame loop it runs inside its timer message.
//
// States: Ready (scene built on WM_CREATE, 60 ms timer armed, gStopped true), Running (the
// first timer message killed the timer and entered the frame loop, gStopped false), Waiting
// (full screen: the loop ended but the close was refused; the timer is armed again), Torn
// down (TearDownScene on WM_DESTROY, or in preview on the loop's own WM_CLOSE; gStopped true).
#pragma once

#include "platform/scrnsave.h"

inline constexpr UINT_PTR kFrameTimerId = 1;
inline constexpr UINT kFramePeriodMs = 60;

// Runs frames in `window`, each at least 60 ms from start to start, pumping the window's
// messages between them, until a close, quit, destroy or timer message arrives or the scene is
// torn down; then sends WM_CLOSE to the window.
void RunFrameLoop(HWND window);

// One frame: every occupied slot moved, then the director's tick.
void AdvanceScene();

// Stops the frame loop (gStopped), takes the sprites off the stage and deletes them, then the
// director. Frees the scene whether or not a frame loop ever ran in it; once it is gone, does
// nothing more.
void TearDownScene();
