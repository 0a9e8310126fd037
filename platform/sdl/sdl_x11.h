// For the backend's files that speak to the X11 display themselves. Included last: the X11
// headers define names (None, Bool, Status) that other headers use otherwise.
#pragma once

#include "platform/sdl/sdl.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>

namespace pyxle::platform::sdl {

// The X11 display and window behind an SDL window (sdl_x11_windows.cpp); false where there
// are none (no window, another video driver).
bool X11Of(SDL_Window* window, Display** display, ::Window* x11Window);

} // namespace pyxle::platform::sdl
#endif
