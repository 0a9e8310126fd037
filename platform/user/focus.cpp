// Activation (one active top-level window, also the foreground one) and keyboard focus.
#include "platform/kernel.h"
#include "platform/user/user_private.h"

namespace pyxle::platform::user {

// Holds the active, focus and capture handles in one shared State and sends the activation and
// focus messages as they change. SetActiveWindow and SetFocus call each other: activating a window
// gives it the focus unless the focus is already inside it, and focusing one first activates its
// top-level window. Each stores the new handle before sending, because a handler may call back in,
// destroy windows or move the focus.
void ForgetActivation(HWND subtree) {
    State& s = S();
    if (s.focus && IsSelfOrDescendant(subtree, s.focus)) s.focus = nullptr;
    if (s.active && IsSelfOrDescendant(subtree, s.active)) s.active = nullptr;
    if (s.capture && IsSelfOrDescendant(subtree, s.capture)) s.capture = nullptr;
}

void ActivateAfterLoss(HWND owner) {
    if (S().active) return;
    if (IsWindowVisible(owner) && IsWindowEnabled(owner) && Find(owner)) SetActiveWindow(owner);
}

} // namespace pyxle::platform::user

using namespace pyxle::platform::user;

HWND GetActiveWindow() {
    return S().active;
}
HWND GetForegroundWindow() {
    return S().active;
}

HWND SetActiveWindow(HWND hwnd) {
    State& s = S();
    HWND old = s.active;
    if (hwnd) {
        if (!FindOrFail(hwnd)) return nullptr;
        hwnd = TopLevelOf(hwnd);
    }
    if (hwnd == old) return old;
    s.active = hwnd;
    if (Find(old)) SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, LPARAM(hwnd));
    if (hwnd && Find(hwnd)) SendMessageA(hwnd, WM_ACTIVATE, WA_ACTIVE, LPARAM(old));
    // A window that set the focus within itself while activating keeps it.
    if (hwnd && Find(hwnd) && s.active == hwnd && !(s.focus && IsSelfOrDescendant(hwnd, s.focus)))
        SetFocus(hwnd);
    return old;
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (!FindOrFail(hwnd)) return FALSE;
    SetActiveWindow(hwnd);
    return TRUE;
}

HWND GetFocus() {
    return S().focus;
}

HWND SetFocus(HWND hwnd) {
    State& s = S();
    if (hwnd && !FindOrFail(hwnd)) return nullptr;
    HWND before = s.focus;
    if (hwnd && s.active != TopLevelOf(hwnd)) SetActiveWindow(hwnd);
    // Activation may already have moved the focus: SetFocus on a child of an inactive window can
    // find it on the top-level window by now. WM_KILLFOCUS goes there, while the caller still gets
    // the focus from before the call.
    HWND old = s.focus;
    if (hwnd && !Find(hwnd)) return before; // destroyed while being activated
    if (hwnd == old) return before;
    s.focus = hwnd;
    if (Find(old)) SendMessageA(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
    if (hwnd && Find(hwnd) && s.focus == hwnd) SendMessageA(hwnd, WM_SETFOCUS, WPARAM(old), 0);
    return before;
}
