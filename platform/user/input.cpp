// Input from the backend turned into window messages; key state, characters, the cursor.
#include "platform/user/native_window.h"
#include "platform/user/quit_handler.h"
#include "platform/user/user_private.h"

namespace pyxle::platform::user {
namespace {

// Turns backend events into queued window messages and keeps the input state that the Win32
// queries read. PostBackendEvent finds the top-level window by its surface, chooses the target
// within it and posts. It updates the mouse buttons and cursor at once but leaves the key table
// alone; NoteMessageTaken changes that from a message, so GetKeyState and TranslateMessage follow
// the messages rather than the raw events. TranslateMessage in turn puts the character it makes at
// the head of the queue.
constexpr LPARAM kKeyDownBits = 1;                                 // repeat count 1
constexpr LPARAM kKeyUpBits = LPARAM(1 | (1u << 30) | (1u << 31)); // was down, going up

HWND WindowOfSurface(uint32_t surface) {
    if (!surface) return nullptr;
    for (auto& [key, w] : S().windows)
        if (IsTopLevel(*w) && w->surface == surface) return w->handle;
    return nullptr;
}

// Keys go to the focus window within the surface's window, else to that window itself. Keys
// that the display still gives to a window disabled under a modal dialog (the dialog has just
// shown and the display has not yet moved its focus) go to the focus in the dialog.
HWND KeyTarget(HWND top) {
    HWND focus = S().focus;
    if (focus && (!top || IsSelfOrDescendant(top, focus))) return focus;
    if (focus && top && !IsWindowEnabled(top) && IsWindowEnabled(TopLevelOf(focus))) return focus;
    // With neither a known surface nor a focus, the active window gets the key; that can be null,
    // which PostBackendEvent checks.
    return top ? top : S().active;
}

// The deepest visible, enabled child under a point of the top-level window's pixels.
HWND WindowAt(HWND top, int32_t x, int32_t y) {
    HWND found = top;
    // Each pass goes one level down and the loop ends when no child of the last hit holds the
    // point. A child that is skipped hides its own children from the search too, and the point
    // falls to the siblings behind it or to the parent.
    for (bool deeper = true; deeper;) {
        deeper = false;
        Window* w = Find(found);
        for (HWND c : w->children) {
            Window* child = Find(c);
            if (!child || !(child->style & WS_VISIBLE) || (child->style & WS_DISABLED) ||
                child->mouseThrough)
                continue;
            POINT o = SurfaceOrigin(c);
            // The right and bottom edges are outside: a child at x 10 with width 20 takes 10 to
            // 29. Children are listed front first, so the first hit is the one on top.
            if (x >= o.x && y >= o.y && x < o.x + (child->rect.right - child->rect.left) &&
                y < o.y + (child->rect.bottom - child->rect.top)) {
                found = c;
                deeper = true;
                break;
            }
        }
    }
    return found;
}

// In each key's byte, 0x80 means held down and the lowest bit is the toggle state that caps lock
// uses.
bool Down(int key) {
    return (S().keys[size_t(key)] & 0x80) != 0;
}

WPARAM MouseFlags() {
    WPARAM flags = S().buttonsDown;
    if (Down(VK_SHIFT)) flags |= MK_SHIFT;
    if (Down(VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

void PostMouse(HWND top, const BackendEvent& e) {
    Window* w = Find(top);
    State& s = S();
    // Noted in screen coordinates before any early return, so GetCursorPos follows the pointer
    // over disabled windows as well.
    s.cursor = POINT{w->rect.left + e.x, w->rect.top + e.y};
    static const UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const uint32_t kFlag[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
    UINT message = WM_MOUSEMOVE;
    if (e.kind != BackendEvent::MouseMove) {
        // The three tables above have one entry per known button; a further button is dropped
        // before it could index past them.
        if (e.button > 2) return;
        bool down = e.kind == BackendEvent::ButtonDown;
        message = down ? kDown[e.button] : kUp[e.button];
        if (down)
            s.buttonsDown |= kFlag[e.button];
        else
            s.buttonsDown &= ~kFlag[e.button];
    }
    // Tested only after buttonsDown is updated; otherwise a button released over a disabled window
    // would stay marked as held.
    if (w->style & WS_DISABLED) return;
    // The capture counts only for events of its own top-level window; for another one the window
    // under the point is used.
    HWND target = s.capture && Find(s.capture) && TopLevelOf(s.capture) == top
                      ? s.capture
                      : WindowAt(top, e.x, e.y);
    POINT o = SurfaceOrigin(target);
    // The point is made relative to the target. Under capture it may be negative: event (40, 30)
    // with the target at (50, 20) gives (-10, 10), so receivers must read the two halves as
    // signed.
    PostToQueue(target, message, MouseFlags(), MAKELPARAM(e.x - o.x, e.y - o.y));
}

} // namespace

void PostBackendEvent(const BackendEvent& e) {
    HWND top = WindowOfSurface(e.surface);
    switch (e.kind) {
    case BackendEvent::KeyDown:
    case BackendEvent::KeyUp:
    case BackendEvent::Char: {
        HWND target = KeyTarget(top);
        if (!target || !IsWindowEnabled(TopLevelOf(target))) return;
        // Narrow strings are Latin-1: a character beyond it comes as its UTF-32 code point.
        if (e.kind == BackendEvent::Char)
            PostToQueue(target, e.key <= 0xFF ? WM_CHAR : WM_UNICHAR, e.key, kKeyDownBits);
        else if (e.kind == BackendEvent::KeyDown)
            PostToQueue(target, WM_KEYDOWN, e.key & 0xFF, kKeyDownBits);
        else
            PostToQueue(target, WM_KEYUP, e.key & 0xFF, kKeyUpBits);
        return;
    }
    case BackendEvent::MouseMove:
    case BackendEvent::ButtonDown:
    case BackendEvent::ButtonUp:
        if (top) PostMouse(top, e);
        return;
    case BackendEvent::LockInput:
        if (top && Find(top)->lock) PostToQueue(top, kLockInputMessage, e.key, 0);
        return;
    case BackendEvent::CloseWindow:
        // A window with a system menu closes through it, as its close button does; a
        // disabled one (the owner of a modal dialog) and a screen lock take no close.
        if (!top || !IsWindowEnabled(top) || Find(top)->lock) return;
        if (Find(top)->style & WS_SYSMENU)
            PostToQueue(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        else
            PostToQueue(top, WM_CLOSE, 0, 0);
        return;
    case BackendEvent::Quit:
        if (S().quitHandler)
            S().quitHandler();
        else
            PostQuitMessage(0);
        return;
    case BackendEvent::Expose:
        if (top) ShowSurface(top);
        return;
    case BackendEvent::Moved:
        // Only noted: the surface is already there.
        if (Window* w = Find(top)) {
            int32_t width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
            w->rect = RECT{e.x, e.y, e.x + width, e.y + height};
        }
        return;
    case BackendEvent::None:
        return;
    }
}

void NoteMessageTaken(const MSG& m) {
    auto& keys = S().keys;
    auto press = [&](size_t key, bool down) {
        // The toggle flips only when the key goes from up to down, so it must be tested before the
        // down bit is set, and auto-repeat leaves it alone. From 0x00 a press gives 0x81, a repeat
        // keeps 0x81, release gives 0x01, and the next press gives 0x80.
        if (down && !(keys[key] & 0x80)) keys[key] ^= 1;
        keys[key] = uint8_t(down ? keys[key] | 0x80 : keys[key] & ~0x80);
    };
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        press(m.wParam & 0xFF, true);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        press(m.wParam & 0xFF, false);
        break;
    case WM_LBUTTONDOWN:
        press(VK_LBUTTON, true);
        break;
    case WM_LBUTTONUP:
        press(VK_LBUTTON, false);
        break;
    case WM_RBUTTONDOWN:
        press(VK_RBUTTON, true);
        break;
    case WM_RBUTTONUP:
        press(VK_RBUTTON, false);
        break;
    case WM_MBUTTONDOWN:
        press(VK_MBUTTON, true);
        break;
    case WM_MBUTTONUP:
        press(VK_MBUTTON, false);
        break;
    default:
        break;
    }
}

// The character a key makes on a US keyboard, given shift, caps lock and control.
UINT CharOfKey(UINT vk) {
    bool shift = Down(VK_SHIFT) || Down(VK_LSHIFT) || Down(VK_RSHIFT);
    bool control = Down(VK_CONTROL) || Down(VK_LCONTROL) || Down(VK_RCONTROL);
    bool caps = (S().keys[VK_CAPITAL] & 1) != 0;
    if (Down(VK_MENU)) return 0; // Alt and a key choose from a menu, they type nothing
    if (Down(VK_LWIN) || Down(VK_RWIN)) return 0; // and the Windows key calls on the shell
    if (vk >= 'A' && vk <= 'Z') {
        if (control) return vk - 'A' + 1;
        return shift != caps ? vk : vk + ('a' - 'A');
    }
    if (control) return 0;
    if (vk >= '0' && vk <= '9') return shift ? UINT((unsigned char)")!@#$%^&*("[vk - '0']) : vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
    struct Pair {
        UINT vk;
        char plain, shifted;
    };
    static const Pair kKeys[] = {
        {VK_SPACE, ' ', ' '},     {VK_RETURN, '\r', '\r'},  {VK_BACK, '\b', '\b'},
        {VK_TAB, '\t', '\t'},     {VK_ESCAPE, 0x1B, 0x1B},  {VK_MULTIPLY, '*', '*'},
        {VK_ADD, '+', '+'},       {VK_SUBTRACT, '-', '-'},  {VK_DECIMAL, '.', '.'},
        {VK_DIVIDE, '/', '/'},    {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},
        {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'},
        {VK_OEM_2, '/', '?'},     {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
        {VK_OEM_5, '\\', '|'},    {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},
    };
    for (const Pair& p : kKeys)
        if (p.vk == vk) return UINT((unsigned char)(shift ? p.shifted : p.plain));
    return 0;
}

} // namespace pyxle::platform::user

void pyxle::platform::SetQuitHandler(void (*handler)()) {
    // A null handler brings back the default, where a Quit event posts WM_QUIT with code 0.
    user::S().quitHandler = handler;
}

using namespace pyxle::platform::user;

BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        UINT ch = CharOfKey(UINT(msg->wParam & 0xFF));
        if (ch) {
            UINT message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
            // Put at the front so the character is taken before messages already waiting: a queue
            // holding the key's WM_KEYUP becomes WM_CHAR, WM_KEYUP.
            S().queue.push_front(MSG{msg->hwnd, message, ch, msg->lParam, msg->time, msg->pt});
        }
        return TRUE;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return TRUE;
    default:
        return FALSE;
    }
}

HWND SetCapture(HWND hwnd) {
    HWND before = S().capture;
    // A handle that names no window clears the capture instead of failing.
    S().capture = Find(hwnd) ? hwnd : nullptr;
    return before;
}

BOOL ReleaseCapture() {
    S().capture = nullptr;
    return TRUE;
}

HWND GetCapture() {
    return Find(S().capture) ? S().capture : nullptr;
}

short GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    uint8_t k = S().keys[size_t(virtualKey)];
    // The held bit lands in the sign bit, so a held key reads as negative; a key byte of 0x81
    // gives 0x8001.
    return short(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    *point = S().cursor;
    return TRUE;
}

// The pointer shows while the count is 0 or more; the display hears of each change.
int ShowCursor(BOOL show) {
    bool before = S().cursorCount >= 0;
    int count = show ? ++S().cursorCount : --S().cursorCount;
    // Only a crossing between -1 and 0 reaches the backend: from 0, two hides give -1 (told) and
    // -2 (not told), and two shows are then needed to bring the pointer back.
    if ((count >= 0) != before) pyxle::platform::CurrentBackend().ShowPointer(count >= 0);
    return count;
}
