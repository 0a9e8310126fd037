// The SDL2 backend's state, shared by its files: one SDL window per top-level surface, the
// surface id being the SDL window id.
#pragma once

#include "platform/backend/backend.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace pyxle::platform {

extern const Backend kSdlBackend;
extern const AudioBackend kSdlAudio;

namespace sdl {

// A window of a surface beyond its first: on Wayland, where a program cannot place its windows,
// a surface over the screen is one full-screen window on each output, each showing the part of
// the surface's pixels that lies there, from `at`.
struct Part {
    SDL_Window* window = nullptr;
    SDL_Point at{0, 0};
};

struct Surface {
    SDL_Window* window = nullptr;
    SDL_Point at{0, 0};     // where the pixels that `window` shows begin in the surface's
    std::vector<Part> more; // the surface's other windows (Wayland: one for each other output)
    uintptr_t adopted = 0;  // the foreign native window it draws in; 0 for a window of its own
    bool shown = false;     // windows start hidden and show with their first pixels
    // Packed pixels of the 256 palette entries in the window surface's format.
    std::array<uint32_t, 256> lookup{};
    std::array<PALETTEENTRY, 256> lookupPalette{};
    uint32_t lookupFormat = SDL_PIXELFORMAT_UNKNOWN;
    // Rectangles converted into the window surface and not yet updated on screen.
    std::vector<SDL_Rect> unshown;
};

constexpr int kDisplayFdUnknown = -2;

// The display that SDL's driver speaks to. The backend's pieces that go past SDL are chosen by
// it at run time, here alone: on X11 the shared-memory puts, the window class, the grab, the
// lock, the wait on the connection, the RandR monitors and foreign windows; on Wayland buffers
// of our own, one full-screen window on each output and the wait on the display's socket;
// elsewhere (SDL's offscreen driver) none of them.
enum class DisplayKind { Other, X11, Wayland };
DisplayKind CurrentDisplay();
inline bool OnX11() {
    return CurrentDisplay() == DisplayKind::X11;
}
inline bool OnWayland() {
    return CurrentDisplay() == DisplayKind::Wayland;
}

struct State {
    bool videoUp = false;
    DisplayKind kind = DisplayKind::Other;
    int keysDown = 0; // keys pressed and not yet released (SDL repeats them on Wayland)
    std::map<uint32_t, Surface> surfaces;
    // When SDL last looked at the display (performance counter); 0: look at the next chance,
    // as after anything that spoke to the display through SDL.
    uint64_t lastPump = 0;
    // When it was last asked whether the display sent anything, and when it last had.
    uint64_t lastAsked = 0;
    uint64_t lastSent = 0;
    // Without a connection to ask: a wait has ended with nothing since that look, so the next
    // look can wait longer.
    bool quietSincePump = false;
    int displayFd = kDisplayFdUnknown; // the display connection, -1 where there is none
    void* display = nullptr;           // the X11 display (or Wayland's wl_display) behind it
    // Events made from one SDL event beyond the first (the characters of a longer text),
    // handed out before SDL is asked again.
    std::deque<BackendEvent> pending;
};

State& S();

// The SDL window of a surface; null when there is none.
SDL_Window* WindowOf(uint32_t surface);
// The surface that an SDL window shows (0 for none), and where its pixels begin in the
// surface's.
uint32_t SurfaceOfWindow(uint32_t windowId, SDL_Point* at);

// Shows 8-bit pixels through the palette (sdl_show.cpp): converted into the window surface at
// once, updated on screen together by UpdateShown, which the next look for events calls.
void ShowRects(uint32_t surface, const uint8_t* pixels, int32_t pitch, int32_t width,
               int32_t height, const RECT* rects, int32_t count, const PALETTEENTRY* palette);
void UpdateShown();
// Pixels put on an X11 window from shared memory of our own (sdl_x11_put.cpp), where the
// display shares memory with us and the window takes 32-bit pixels in our byte order.
// DirectFormat: the format to convert to for the surface, found out the first time it is
// asked; null where its pixels go through SDL's window surface. DirectRows: room for the first
// `*rows` rows (at least one) of `r`, packed 4 * r.w bytes apart, put on the window at `r` by
// the next PutDirect; null where even one row does not fit. ForgetDirect drops a surface that
// goes, EndDirect all of it before the display closes.
const SDL_PixelFormat* DirectFormat(uint32_t surface);
uint8_t* DirectRows(uint32_t surface, const SDL_Rect& r, int32_t* rows);
void PutDirect();
void ForgetDirect(uint32_t surface);
void EndDirect();
// Pixels on Wayland (sdl_wayland.cpp), where SDL's window surface would need OpenGL: a buffer of
// our own for each window, shared with the compositor. WaylandCanvas: the window's buffer of
// 32-bit pixels in `WaylandFormat`, black when new, its width, height and pitch; false where
// there is none. WaylandDrawn: a rectangle of it that the next frame changes; WaylandCommit
// puts every window's frame on screen. WaylandForget drops a window that goes, WaylandEnd all
// of them.
struct Canvas {
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0, pitch = 0;
};
const SDL_PixelFormat* WaylandFormat();
bool WaylandCanvas(SDL_Window* window, Canvas* canvas);
void WaylandDrawn(SDL_Window* window, const SDL_Rect& r);
void WaylandCommit();
void WaylandForget(SDL_Window* window);
void WaylandEnd();
// The full-screen windows of a surface over the screen `r` (in the primary display's pixels):
// one on each output that meets it, the first that output's where the primary meets it; false
// where none could be made.
bool WaylandCover(const char* title, const SDL_Rect& r, Surface* surface);
// A window that keeps the size it was made with: compositors float such a window (a dialog)
// where they would tile one that may be resized. Before its first frame.
void WaylandKeepSize(SDL_Window* window);
// The display's socket and the wl_display behind it, from a window of ours; -1 for none.
int WaylandDisplayFd(SDL_Window* window, void** display);
// Whether the display has sent what SDL has not yet handled, without waiting.
bool WaylandHasSent(void* display);
void WaylandFlush(void* display);

// Rectangles that overlap or touch where their union covers no more than the two apart are
// merged into it, so that fewer updates show the same pixels.
std::vector<SDL_Rect> MergeRects(std::vector<SDL_Rect> rects);

// Events (sdl_events.cpp), waiting for them (sdl_wait.cpp) and keys (sdl_keys.cpp).
bool WaitEvent(BackendEvent* event, uint32_t timeoutMs);
// An event SDL holds or the display has sent, without waiting. SDL looks at the display (a
// burst of system calls) only when something may wait there: after a call that spoke to the
// display, when the display has sent something, and now and then for a moment after that,
// while SDL finishes what it holds back (a change of focus, an input method's answer). The
// display is asked at most once a millisecond; where there is no connection to ask, SDL looks
// once a millisecond, and every 10 ms while waits end with nothing.
bool TakeWaiting(SDL_Event* e);
// Waits at most timeoutMs for an event; false when none came (or the wait ended without one).
bool WaitForEvent(SDL_Event* e, uint32_t timeoutMs);
bool ToBackendEvent(const SDL_Event& in, BackendEvent* out);
// The characters of a typed text that a key press cannot make, one Char event each (key the
// code point) for `surface`, in order: TranslateMessage makes the ASCII ones from the key
// itself, so they are left out, as are broken sequences.
void CharsOfText(const char* utf8, uint32_t surface, std::deque<BackendEvent>* out);
uint32_t VirtualKeyOf(const SDL_Keysym& key); // 0 for keys without one

// SIGINT and SIGTERM while video is up (sdl_signals.cpp), in place of SDL's own handlers: a
// signal writes to a pipe that waits poll (SignalFd, -1 where there is none) and becomes
// SDL_QUIT in SDL's queue at the next TakeSignal. Signals that the program was started to
// ignore stay ignored.
void StartSignals();
void StopSignals();
int SignalFd();
void TakeSignal();
// Around a message box: StartBox is false when a signal waits already (no box is shown);
// a signal while the box is up ends it, and EndBox tells that it did. The signal is still
// taken as SDL_QUIT.
bool StartBox();
bool EndBox();

// The native window to draw in for the id `id`: the window it names, or where a child of it
// covers it all (as a toolkit's widget covers its top-level window), that child; 0 when `id`
// names no window of the display that SDL can adopt (sdl_foreign.cpp).
uintptr_t NativeDrawingWindow(uintptr_t id);
// The adopted windows: failed requests about them are noted, not fatal. TakeAdoptedGone
// answers (once) whether one has gone since it was last asked.
void NoteAdopted(uintptr_t id);
void ForgetAdopted(uintptr_t id);
bool TakeAdoptedGone();

// The display beyond SDL (sdl_x11_windows.cpp): the class that other programs see on a window
// of ours, the root window's id (0 where there is none), and another program's top-level
// window of a class and title brought forward (false when there is none).
void NameNativeWindow(SDL_Window* window, const char* className);
uintptr_t NativeRootWindow();
// The X11 screen's RandR monitors (sdl_x11_windows.cpp), in root-window pixels, the primary
// first; none where the display has no such list. These may be parts of one output
// (`xrandr --setmonitor`), which SDL counts as one display.
std::vector<SDL_Rect> X11Monitors();
bool RaiseOtherProgramsWindow(const char* className, const char* title);

// Keyboard and mouse held by one surface (sdl_grab.cpp); 0 lets them go. A grab the display
// refused is made again when that surface shows; a surface that goes loses it, or hands it to
// the lock beneath. NoteGrabLost: the display ended the grab of that surface (its window was
// unmapped). KeepGrab, at every look for events: a lock's grab taken again where it was lost
// or refused, and checked now and then; standard error and a LockInput event tell when it
// cannot be had, and when it is had again.
void GrabInput(uint32_t surface);
void GrabWhenShown(uint32_t surface);
void ForgetGrab(uint32_t surface);
void NoteGrabLost(uint32_t surface);
void KeepGrab();

// Screen locks (sdl_lock.cpp): LockSurface makes a surface one; IsLocked tells; LockBeneath
// answers the lock that the given one was shown over (0 for none); ForgetLock drops a surface
// that goes, EndLocks all of them with video.
void LockSurface(uint32_t surface);
bool IsLocked(uint32_t surface);
uint32_t LockBeneath(uint32_t surface);
void ForgetLock(uint32_t surface);
void EndLocks();

int MessageBox(uint32_t ownerSurface, const char* text, const char* caption, uint32_t type);

// The platform's narrow strings are Latin-1; SDL speaks UTF-8 (sdl_text.cpp).
std::string Utf8FromLatin1(const char* text);
// The code points of `utf8` up to U+00FF; others and broken sequences are left out.
std::string Latin1FromUtf8(const char* utf8);

} // namespace sdl
} // namespace pyxle::platform
