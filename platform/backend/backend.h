// The narrow interface between the platform's window manager and what shows its windows.
// The window manager, GDI and message queue are written once over it; `headless` (pixels in
// memory, injected input, recorded message boxes) and `sdl` implement it.
#pragma once

#include "platform/windef.h"

#include <cstdint>

namespace pyxle::platform {

// An input or window event as the backend sees it, for one surface.
struct BackendEvent {
    enum Kind {
        None,
        KeyDown,     // key: virtual-key code
        KeyUp,       // key: virtual-key code
        Char,        // key: Unicode code point of a character typed
        MouseMove,   // x, y: surface pixels
        ButtonDown,  // button: 0 left, 1 right, 2 middle; x, y
        ButtonUp,    // button, x, y
        CloseWindow, // the user asked the window to close
        Quit,        // the process was asked to end (signal, session end)
        Expose,      // the surface must be shown again in full
        Moved,       // the display moved the surface (a window manager): x, y its new place
        LockInput,   // a lock's hold on keyboard and mouse changed: key 1 held, 0 not had
    };
    Kind kind = None;
    uint32_t surface = 0; // 0: no particular surface
    int32_t x = 0;
    int32_t y = 0;
    uint32_t key = 0;
    uint32_t button = 0;
};

// What a top-level surface is to be: its place on the screen and its title.
struct SurfaceSpec {
    RECT screenRect;           // client area in screen pixels
    const char* title;         // may be null
    bool coverScreen;          // borderless, over the primary display (and others it meets)
    uintptr_t nativeParent;    // a foreign native window to draw inside; 0 for none. A surface
                               // cannot be made inside an id that names no window.
    const char* className;     // the window's class, which other programs see; may be null
    uint32_t ownerSurface = 0; // the surface of the owner window, kept beneath it; 0 for none
    bool lock = false;         // a screen lock, as LockSurface makes one (a lock's own windows)
};

// What a display lets a program do beyond its own windows.
struct DisplayTraits {
    const char* name;    // the kind of display, for messages ("X11", "Wayland")
    bool foreignWindows; // other programs' windows (and the root window) lent to draw inside
    bool holdsInput;     // GrabInput and LockSurface keep keyboard and mouse from every other
                         // program (a screen lock is possible)
};

struct Backend {
    const char* name;
    const char* description;
    bool (*Init)();
    void (*Shutdown)();
    // Size of the primary display in pixels.
    void (*ScreenSize)(int32_t* width, int32_t* height);
    // The monitors that show the screen, in screen pixels (those of the primary display's
    // surfaces), the primary first: answers how many there are and fills in up to `capacity`.
    int32_t (*Monitors)(RECT* rects, int32_t capacity);
    // A new top-level surface; 0 when it cannot be made.
    uint32_t (*CreateSurface)(const SurfaceSpec& spec);
    void (*DestroySurface)(uint32_t surface);
    void (*MoveSurface)(uint32_t surface, const RECT& screenRect);
    // The size of a surface's client area as the display has it: for a surface inside a
    // foreign native window, that window's size.
    void (*SurfaceSize)(uint32_t surface, int32_t* width, int32_t* height);
    // Shows the given rectangles of an 8-bit surface (indexes into `palette`, 256 entries).
    void (*ShowRects)(uint32_t surface, const uint8_t* pixels, int32_t pitch, int32_t width,
                      int32_t height, const RECT* rects, int32_t count,
                      const PALETTEENTRY* palette);
    // Takes the next event, waiting at most timeoutMs for one; false when there is none.
    bool (*WaitEvent)(BackendEvent* event, uint32_t timeoutMs);
    // A modal message box owned by `ownerSurface` (0 for none); answers IDOK and the like.
    int (*MessageBox)(uint32_t ownerSurface, const char* text, const char* caption, uint32_t type);
    // Shows or hides the mouse pointer over the program's surfaces.
    void (*ShowPointer)(bool shown);
    // The native id of the display's root window, which a surface can draw inside; 0 for none.
    uintptr_t (*NativeRootWindow)();
    // Brings forward a top-level window of another program on the same display whose class
    // and title are these; false when there is none.
    bool (*RaiseOtherProgramsWindow)(const char* className, const char* title);
    // Keyboard and mouse go to this surface alone, wherever the pointer is and whichever
    // window of the display has the focus, until another surface takes them; 0 lets them go.
    // The surface that held them keeps them until the new one has them.
    void (*GrabInput)(uint32_t surface);
    // The surface becomes a screen lock until it goes: out of the window manager's reach (no
    // decoration, move, iconify, close or desktop switch applies to it), kept on screen and
    // above every other window of the display, and the grab it is given held for as long as
    // the lock lasts, taken back whenever the display lets it go. Close requests for it are
    // dropped. Called before the surface first shows.
    void (*LockSurface)(uint32_t surface);
    // What the display offers (a Wayland compositor lends no foreign windows and no grab).
    DisplayTraits (*Traits)();
};

extern const Backend kHeadlessBackend;

// The narrow interface under wave output: outputs that play, in order, the samples queued to
// them in the format each was opened with. `headless` records them; `sdl` plays them.
struct AudioFormat {
    uint32_t rate;     // frames per second
    uint16_t channels; // interleaved
    uint16_t bits;     // 8 (unsigned) or 16 (signed, little-endian)
};

struct AudioBackend {
    const char* name;
    // Outputs the machine has: 0 where there is no sound.
    uint32_t (*DeviceCount)();
    // An output playing as soon as samples come; 0 when it cannot be opened.
    uint32_t (*Open)(const AudioFormat& format);
    void (*Close)(uint32_t output);
    bool (*Queue)(uint32_t output, const uint8_t* samples, uint32_t size);
    // Of the bytes queued since Open, how many no longer wait: played, or dropped by Clear.
    uint64_t (*Done)(uint32_t output);
    void (*Pause)(uint32_t output, bool paused);
    // Drops every byte not yet played.
    void (*Clear)(uint32_t output);
};

extern const AudioBackend kHeadlessAudio;

// The audio backend in use; the headless one until another is selected.
const AudioBackend& CurrentAudio();
void SelectAudio(const AudioBackend& audio);

// The backend in use; the headless one until another is selected at start.
const Backend& CurrentBackend();
void SelectBackend(const Backend& backend);

} // namespace pyxle::platform
