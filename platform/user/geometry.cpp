// Window geometry. Windows have no frame: the window rectangle is the client area.
#include "platform/kernel.h"
#include "platform/user/user_private.h"

#include <algorithm>

namespace pyxle::platform::user {

// Answers and changes where windows lie. A window's rectangle is relative to its parent, so a
// client query needs only the size, while a screen query adds up the parents' origins through
// ScreenOrigin. MoveWindow and SetWindowPos both end in Place, which stores the new rectangle
// before it sends messages, as the handlers may ask for it or even destroy the window. The desktop
// handle is tested before any lookup.
RECT ScreenRect() {
    int32_t width = 0, height = 0;
    B().ScreenSize(&width, &height);
    return RECT{0, 0, width, height};
}

namespace {

// Moves and sizes a window within its parent, telling it with WM_MOVE and WM_SIZE.
void Place(HWND hwnd, int x, int y, int width, int height) {
    Window* w = Find(hwnd);
    if (!w) return;
    RECT old = w->rect;
    w->rect = PlacedRect(x, y, width, height);
    // PlacedRect clamps the request, so the values are read back from its result: a width of -5 is
    // stored, compared and sent as 0.
    x = w->rect.left;
    y = w->rect.top;
    width = w->rect.right - w->rect.left;
    height = w->rect.bottom - w->rect.top;
    bool moved = old.left != w->rect.left || old.top != w->rect.top;
    bool sized = old.right - old.left != width || old.bottom - old.top != height;
    // Children draw in their top-level window's pixels, so only a top-level window has a surface
    // to resize or move, and that is done before any handler runs.
    if (IsTopLevel(*w)) {
        if (sized) ResizePixels(*w);
        if ((moved || sized) && w->surface) B().MoveSurface(w->surface, w->rect);
    }
    if (moved) SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
    // The WM_MOVE handler may have destroyed the window, so each later step looks the handle up
    // again; `w` must not be used from here on.
    if (sized && Find(hwnd)) SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    if ((moved || sized) && Find(hwnd)) ShowSurface(TopLevelOf(hwnd));
}

// Siblings are listed from topmost to bottommost, the order in which WindowAt tests them. A window
// without a parent is left alone.
void Restack(HWND hwnd, HWND insertAfter) {
    Window* w = Find(hwnd);
    Window* parent = w ? Find(w->parent) : nullptr;
    if (!parent || insertAfter == hwnd) return;
    auto& siblings = parent->children;
    // An unknown sibling is refused before the erase, or the window would drop out of its parent's
    // list.
    if (insertAfter != HWND_BOTTOM && insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST &&
        insertAfter != HWND_NOTOPMOST &&
        std::find(siblings.begin(), siblings.end(), insertAfter) == siblings.end())
        return;
    std::erase(siblings, hwnd);
    if (insertAfter == HWND_BOTTOM) {
        siblings.push_back(hwnd);
    } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST ||
               insertAfter == HWND_NOTOPMOST) {
        siblings.insert(siblings.begin(), hwnd);
    } else {
        // Searched again because the erase shifts the list: moving A after C in A, B, C first
        // leaves B, C and then gives B, C, A.
        siblings.insert(std::find(siblings.begin(), siblings.end(), insertAfter) + 1, hwnd);
    }
}

} // namespace
} // namespace pyxle::platform::user

using namespace pyxle::platform::user;

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    RECT r;
    if (hwnd == DesktopHandle()) {
        r = ScreenRect();
    } else {
        Window* w = FindOrFail(hwnd);
        if (!w) return FALSE;
        r = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    }
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *rect = r;
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    RECT r;
    if (hwnd == DesktopHandle()) {
        r = ScreenRect();
    } else {
        Window* w = FindOrFail(hwnd);
        if (!w) return FALSE;
        POINT o = ScreenOrigin(hwnd);
        r = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left),
                 o.y + (w->rect.bottom - w->rect.top)};
    }
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *rect = r;
    return TRUE;
}

namespace {

// Moves `point` by the window's screen origin, times `sign` (+1 to the screen, -1 from it).
BOOL ShiftByOrigin(HWND hwnd, LPPOINT point, int32_t sign) {
    if (hwnd != DesktopHandle() && !FindOrFail(hwnd)) return FALSE;
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    POINT o = ScreenOrigin(hwnd);
    point->x += sign * o.x;
    point->y += sign * o.y;
    return TRUE;
}

} // namespace

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    return ShiftByOrigin(hwnd, point, -1);
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    return ShiftByOrigin(hwnd, point, 1);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    if (!FindOrFail(hwnd)) return FALSE;
    Place(hwnd, x, y, width, height);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    // What is to stay is filled in from the stored rectangle, so Place sees no change there and
    // sends no message for it.
    if (flags & SWP_NOMOVE) {
        x = w->rect.left;
        y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        width = w->rect.right - w->rect.left;
        height = w->rect.bottom - w->rect.top;
    }
    if (!(flags & SWP_NOZORDER)) Restack(hwnd, insertAfter);
    Place(hwnd, x, y, width, height);
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

int GetSystemMetrics(int index) {
    RECT screen = ScreenRect();
    switch (index) {
    case SM_CXSCREEN:
        return screen.right;
    case SM_CYSCREEN:
        return screen.bottom;
    case SM_XVIRTUALSCREEN:
        return VirtualScreenRect().left;
    case SM_YVIRTUALSCREEN:
        return VirtualScreenRect().top;
    case SM_CXVIRTUALSCREEN: {
        // The left edge can be negative: monitors spanning -1920 to 0 and 0 to 1920 give a width
        // of 3840.
        RECT all = VirtualScreenRect();
        return all.right - all.left;
    }
    case SM_CYVIRTUALSCREEN: {
        RECT all = VirtualScreenRect();
        return all.bottom - all.top;
    }
    case SM_CMONITORS:
        return MonitorCount();
    default:
        return 0;
    }
}

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst) return FALSE;
    RECT r{0, 0, 0, 0};
    if (a && b) {
        r = RECT{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                 std::min(a->bottom, b->bottom)};
    }
    // Right and bottom edges are exclusive: spans 0 to 10 and 10 to 20 only touch, giving left 10
    // and right 10, which is empty. Building the result in `r` lets `dst` be one of the inputs.
    bool overlap = r.left < r.right && r.top < r.bottom;
    *dst = overlap ? r : RECT{0, 0, 0, 0};
    return overlap ? TRUE : FALSE;
}
