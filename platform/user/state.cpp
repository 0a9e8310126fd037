// The window manager's state and window lookup by handle.
#include "platform/kernel.h"
#include "platform/user/user_private.h"

#include <algorithm>

namespace pyxle::platform {
namespace user {

// Holds the one State that the window manager shares, built on first use, and finds windows in it
// by handle. Parents are stored as handles, so the walks up the tree look each one up again and
// end quietly at a missing window: an unknown handle gives null or a zero origin. FindOrFail also
// sets the last error, for calls that report failure to the program.
State& S() {
    static State state;
    return state;
}

const Backend& B() {
    return CurrentBackend();
}

namespace {
// Below the first value NewHandle gives out, 0x20004, so no new window can share it.
constexpr uintptr_t kDesktopHandle = 0x10000;
// Not reset with the rest: a handle value is never used twice in one run.
uintptr_t gNextHandle = 0x20000;
} // namespace

HWND DesktopHandle() {
    return reinterpret_cast<HWND>(kDesktopHandle);
}

HWND NewHandle() {
    gNextHandle += 4;
    return reinterpret_cast<HWND>(gNextHandle);
}

Window* Find(HWND hwnd) {
    auto it = S().windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == S().windows.end() ? nullptr : it->second.get();
}

Window* FindOrFail(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

HWND TopLevelOf(HWND hwnd) {
    Window* w = Find(hwnd);
    while (w && w->parent) w = Find(w->parent);
    return w ? w->handle : nullptr;
}

bool IsSelfOrDescendant(HWND ancestor, HWND hwnd) {
    for (Window* w = Find(hwnd); w; w = Find(w->parent))
        if (w->handle == ancestor) return true;
    return false;
}

POINT ScreenOrigin(HWND hwnd) {
    POINT p{0, 0};
    for (Window* w = Find(hwnd); w; w = Find(w->parent)) {
        p.x += w->rect.left;
        p.y += w->rect.top;
    }
    return p;
}

POINT SurfaceOrigin(HWND hwnd) {
    POINT p{0, 0};
    // Stops before adding the top-level window's own position, unlike ScreenOrigin: a child at
    // (10, 20) in a window at (100, 50) gives (10, 20) here and (110, 70) there.
    for (Window* w = Find(hwnd); w && w->parent; w = Find(w->parent)) {
        p.x += w->rect.left;
        p.y += w->rect.top;
    }
    return p;
}

RECT PlacedRect(int x, int y, int width, int height) {
    // With both terms at most 2^24, x + width cannot overflow an int.
    constexpr int kLimit = 1 << 24;
    x = std::clamp(x, -kLimit, kLimit);
    y = std::clamp(y, -kLimit, kLimit);
    width = std::clamp(width, 0, kLimit);
    height = std::clamp(height, 0, kLimit);
    return RECT{x, y, x + width, y + height};
}

bool SameName(const char* a, const char* b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    for (;; a++, b++) {
        if (lower(*a) != lower(*b)) return false;
        if (!*a) return true;
    }
}

void CopyText(const std::string& text, char* buffer, int size, int* copied) {
    *copied = 0;
    if (!buffer || size <= 0) return;
    // One byte is kept for the terminator: "hello" in a buffer of 4 becomes "hel", with 3 copied.
    size_t n = std::min(text.size(), size_t(size - 1));
    std::copy_n(text.data(), n, buffer);
    buffer[n] = '\0';
    *copied = int(n);
}

} // namespace user

} // namespace pyxle::platform
