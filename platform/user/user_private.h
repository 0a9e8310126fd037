// State shared by the window manager's files: classes, windows, the queue, timers, input.
// Windows are found by handle on every use; no raw pointer is kept across a call into a
// window procedure, since the procedure may destroy any window, its own included.
#pragma once

#include "platform/backend/backend.h"
#include "platform/kernel/pixel_memory.h"
#include "platform/user.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pyxle::platform::user {

struct WindowClass {
    WNDCLASSA info; // lpszClassName points at `name`, lpszMenuName at `menuName` if a string
    std::string name;
    std::string menuName;
    ATOM atom = 0;
    int windows = 0; // live windows of the class
};

struct Window {
    HWND handle = nullptr;
    std::string className; // as registered
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;      // children only
    HWND owner = nullptr;       // top-level windows only
    std::vector<HWND> children; // front (top of the z-order) first
    RECT rect{};                // in the parent's client coordinates (the screen for top-level)
    std::string text;
    HINSTANCE instance = nullptr;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    std::vector<uint8_t> extra; // cbWndExtra bytes
    bool destroying = false;
    // The state of a built-in class (dialog, control, menu bar), freed with the window.
    std::shared_ptr<void> classData;
    bool mouseThrough = false; // the mouse reaches what lies behind (statics, group boxes)
    bool lock = false;         // a screen lock, or a top-level window owned by one

    // Top-level windows: the backend surface and the 8-bit pixels of the client area.
    uint32_t surface = 0;
    PixelMemory pixels = AllocatePixelMemory(1);
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    uint32_t period;
    uint32_t start; // when the period began: set, or the last WM_TIMER made
    TIMERPROC proc;
};

struct State {
    std::vector<WindowClass> classes;
    ATOM nextAtom = 0xC000;
    std::map<uintptr_t, std::unique_ptr<Window>> windows; // by handle value, creation order
    std::deque<MSG> queue;
    bool quitPosted = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimerId = 1;
    std::array<uint8_t, 256> keys{}; // bit 7 down, bit 0 toggled, as messages taken leave it
    uint32_t buttonsDown = 0;        // mouse buttons as the backend reports them (MK_ flags)
    POINT cursor{};
    int cursorCount = 0;
    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    uint32_t lastIdleWait = 0;
    // The tick count at which a polling caller next looks at the time (SetIdleWaitDeadline).
    bool idleDeadlineSet = false;
    HWND idleDeadlineWindow = nullptr; // the filter of the looks it is for
    uint32_t idleDeadline = 0;
    HWND boxOwner = nullptr;         // owner of the message box being shown
    void (*quitHandler)() = nullptr; // answers a request to end the process instead of WM_QUIT
};

State& S();
const Backend& B();

// The desktop's handle; it is no record of `windows`.
HWND DesktopHandle();
HWND NewHandle();

// Null when `hwnd` names no live window (the desktop included); sets no error.
Window* Find(HWND hwnd);
// As Find, but sets ERROR_INVALID_WINDOW_HANDLE when there is none.
Window* FindOrFail(HWND hwnd);

inline bool IsTopLevel(const Window& w) {
    return w.parent == nullptr;
}
HWND TopLevelOf(HWND hwnd);
// True when `hwnd` is `ancestor` or lies below it (children, not owned windows).
bool IsSelfOrDescendant(HWND ancestor, HWND hwnd);
// Client (0, 0) of the window in screen coordinates.
POINT ScreenOrigin(HWND hwnd);
// Client (0, 0) of the window in the pixels of its top-level window.
POINT SurfaceOrigin(HWND hwnd);

// A window's rectangle from a position and size as callers give them: sizes below 0 are 0, and
// both are held within 2^24 so that no sum of nested offsets can overflow.
RECT PlacedRect(int x, int y, int width, int height);

// The screen as the backend gives its size: the primary display, at 0, 0.
RECT ScreenRect();
// The primary monitor, and the rectangle around every monitor (the virtual screen), in screen
// coordinates; the screen's rectangle where the backend lists no monitor.
RECT PrimaryMonitorRect();
RECT VirtualScreenRect();
int32_t MonitorCount();

bool SameName(const char* a, const char* b); // ASCII, regardless of case
void CopyText(const std::string& text, char* buffer, int size, int* copied);

WindowClass* FindClass(LPCSTR name); // a name or MAKEINTATOM

// Windows
void ShowSurface(HWND topLevel); // the whole client area through the system palette
void ResizePixels(Window& w);
void FreeAllWindowsQuietly();

// Activation and focus when windows go away or hide.
void ForgetActivation(HWND subtree);
void ActivateAfterLoss(HWND owner);

// Queue
void PostToQueue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void DropMessagesOf(HWND hwnd);
void TakeBackendEvents(uint32_t firstTimeoutMs);
void NoteMessageTaken(const MSG& msg); // key state

// Input
void PostBackendEvent(const BackendEvent& event);
UINT CharOfKey(UINT virtualKey); // 0 for keys that make no character

// Timers
void DropTimersOf(HWND hwnd);
// The due timer that has waited longest and matches the filter; false if none.
bool DueTimer(HWND filter, Timer* timer);
void RestartTimer(HWND hwnd, UINT_PTR id);
// Milliseconds until the next timer is due (0 if one is due); UINT32_MAX with no timers.
uint32_t MsUntilNextTimer(HWND filter);
bool TimerExists(HWND hwnd, UINT_PTR id, TIMERPROC proc);

} // namespace pyxle::platform::user
