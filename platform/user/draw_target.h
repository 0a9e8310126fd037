// What the window manager tells GDI about a window's pixels, and what GDI tells it back.
#pragma once

#include "platform/windef.h"

#include <cstdint>

namespace pyxle::platform {

// Where a window's client area lies in the 8-bit pixels of its top-level surface.
struct DrawTarget {
    uint8_t* pixels;      // row 0, column 0 of the top-level window's client area
    int32_t pitch;        // bytes from one row to the next
    int32_t surfaceWidth; // size of the top-level client area
    int32_t surfaceHeight;
    int32_t originX; // the window's client (0, 0) in surface pixels
    int32_t originY;
    RECT clip; // the visible part of the client area, in surface pixels
    HWND topLevel;
};

// False when the window does not exist or has no pixels (the desktop).
bool GetWindowDrawTarget(HWND hwnd, DrawTarget* target);

// GDI changed `surfaceRect` of the top-level window's pixels: show it.
void SurfacePixelsChanged(HWND topLevel, const RECT& surfaceRect);

// The system palette changed: show every surface again through it.
void ShowAllSurfaces();

} // namespace pyxle::platform
