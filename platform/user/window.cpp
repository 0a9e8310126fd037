// Windows: creation, destruction, visibility, enabling, relations.
#include "platform/kernel.h"
#include "platform/user/native_window.h"
#include "platform/user/user_private.h"

#include <algorithm>

namespace pyxle::platform::user {
namespace {

// Makes, shows, enables, finds and destroys the window records that S().windows holds under their
// handle values. Both public creation calls end in Create, which gives a top-level window its
// pixels and backend surface, registers the record and only then sends WM_CREATE. DestroyWindow
// goes through DestroyTree, which sends the farewell messages, to Free, which removes the record.
// Window procedures run in the middle of these paths and may destroy windows, so a record is
// looked up again by handle before it is used after a message.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

// Answers a copy of the handles, since destroying the windows erases entries from the map walked
// here.
std::vector<HWND> OwnedBy(HWND owner) {
    std::vector<HWND> owned;
    for (auto& [key, w] : S().windows)
        if (w->owner == owner) owned.push_back(w->handle);
    return owned;
}

// Sends no messages. Windows still owned by this one lose their owner rather than keep a dead
// handle. The erase comes last because it ends the record behind `w`.
void Free(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return;
    if (WindowClass* c = FindClass(w->className.c_str())) c->windows--;
    if (Window* parent = Find(w->parent)) std::erase(parent->children, hwnd);
    for (auto& [key, other] : S().windows)
        if (other->owner == hwnd) other->owner = nullptr;
    if (w->surface) B().DestroySurface(w->surface);
    DropTimersOf(hwnd);
    DropMessagesOf(hwnd);
    S().windows.erase(reinterpret_cast<uintptr_t>(hwnd));
}

// Owned windows and children first (deepest first), each getting WM_DESTROY then
// WM_NCDESTROY before its record goes. Every step looks the windows up again.
void DestroyTree(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return;
    // Set before any message goes out, so that a DestroyWindow on the same handle from its own
    // procedure returns at once instead of starting a second teardown.
    w->destroying = true;
    for (HWND owned : OwnedBy(hwnd)) DestroyTree(owned);
    if ((w = Find(hwnd))) {
        // A copy, because Free erases each child from the parent's own list during the loop.
        std::vector<HWND> children = w->children;
        for (HWND child : children) DestroyTree(child);
    }
    ForgetActivation(hwnd);
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
    // Windows made while it was being destroyed go with it.
    while ((w = Find(hwnd)) && !w->children.empty()) DestroyTree(w->children.front());
    Free(hwnd);
}

// Only a popup that reaches all four edges counts: on a 1920 by 1080 screen {0, 0, 1920, 1080}
// does and {0, 0, 1920, 1040} does not.
bool CoversScreen(DWORD style, const RECT& r) {
    int32_t width = 0, height = 0;
    B().ScreenSize(&width, &height);
    return (style & WS_POPUP) && r.left <= 0 && r.top <= 0 && r.right >= width &&
           r.bottom >= height;
}

// Both ways of making a window: `nativeParent` 0 for one of our own windows (top-level or
// child), else a top-level window drawn inside that native window and sized to it.
HWND Create(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param,
            uintptr_t nativeParent) {
    WindowClass* cls = FindClass(className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // The desktop has no record, so the lookup below would reject it. As null it still makes a
    // WS_CHILD window fail, with ERROR_TLW_WITH_WSCHILD.
    if (parent == DesktopHandle()) parent = nullptr;
    if (parent && !Find(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    bool child = (style & WS_CHILD) != 0;
    if (child && !parent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    // The default in x decides for y too, and the one in width for height.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    RECT rect = PlacedRect(x, y, width, height);

    auto record = std::make_unique<Window>();
    Window& w = *record;
    w.handle = NewHandle();
    w.className = cls->name;
    w.proc = cls->info.lpfnWndProc;
    // Visibility is held back until WM_CREATE has succeeded; ShowWindow then sees a real change
    // and sends WM_SHOWWINDOW.
    w.style = style & ~DWORD(WS_VISIBLE);
    w.exStyle = exStyle;
    w.instance = instance;
    if (child) {
        w.parent = parent;
        // For a child the menu argument carries its id.
        w.id = LONG_PTR(menu);
    } else if (parent) {
        // An owner is a top-level window: if the caller names a child, the window it lies in is
        // taken.
        w.owner = TopLevelOf(parent);
    }
    w.rect = rect;
    if (windowName && !IS_INTRESOURCE(windowName)) w.text = windowName;
    w.extra.assign(size_t(cls->info.cbWndExtra), 0);
    if (nativeParent) {
        SurfaceSpec spec{w.rect, w.text.c_str(), false, nativeParent, w.className.c_str()};
        w.surface = B().CreateSurface(spec);
        // Nothing is registered or counted yet, so leaving here only frees the record.
        if (!w.surface) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        int32_t nativeWidth = 0, nativeHeight = 0;
        B().SurfaceSize(w.surface, &nativeWidth, &nativeHeight);
        // `rect` changes as well, since the CREATESTRUCTA below is filled from it.
        w.rect = rect = PlacedRect(0, 0, nativeWidth, nativeHeight);
        ResizePixels(w);
    } else if (!child) {
        ResizePixels(w);
        SurfaceSpec spec{w.rect, w.text.c_str(), CoversScreen(style, w.rect), 0,
                         w.className.c_str()};
        if (Window* owner = Find(w.owner)) {
            spec.ownerSurface = owner->surface;
            // What a lock shows over itself (its prompt) is of the same kind.
            spec.lock = w.lock = owner->lock;
        }
        w.surface = B().CreateSurface(spec);
    }
    HWND hwnd = w.handle;
    cls->windows++;
    // Registered before WM_CREATE, so the procedure can already use its handle.
    S().windows.emplace(reinterpret_cast<uintptr_t>(hwnd), std::move(record));
    // Added at the end of a front-first list: a new child lies behind its siblings.
    if (Window* p = Find(parent); p && child) p->children.push_back(hwnd);

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.style = LONG(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // -1 refuses the window, which then gets the ordinary teardown, WM_DESTROY included.
    if (SendMessageA(hwnd, WM_CREATE, 0, LPARAM(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!Find(hwnd)) return nullptr; // destroyed by its own WM_CREATE
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return Find(hwnd) ? hwnd : nullptr;
}

} // namespace

// Leaves class counts, timers and queued messages as they are; ResetUser replaces the whole State
// right after.
void FreeAllWindowsQuietly() {
    for (auto& [key, w] : S().windows)
        if (w->surface) B().DestroySurface(w->surface);
    S().windows.clear();
}

} // namespace pyxle::platform::user

using namespace pyxle::platform;
using namespace pyxle::platform::user;

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    return Create(exStyle, className, windowName, style, x, y, width, height, parent, menu,
                  instance, param, 0);
}

HWND pyxle::platform::CreateWindowInNative(uintptr_t nativeParent, DWORD exStyle, LPCSTR className,
                                           LPCSTR windowName, DWORD style, HINSTANCE instance,
                                           LPVOID param) {
    if (!nativeParent) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Create refuses a child without a parent, and there is none to give it here. The zero sizes
    // passed on give way to the native window's size.
    style &= ~DWORD(WS_CHILD);
    return Create(exStyle, className, windowName, style, 0, 0, 0, 0, nullptr, nullptr, instance,
                  param, nativeParent);
}

BOOL DestroyWindow(HWND hwnd) {
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    if (w->destroying) return TRUE; // already on its way
    // Owner and activity are read now because DestroyTree frees the record they depend on.
    HWND owner = IsTopLevel(*w) ? w->owner : nullptr;
    bool wasActive = S().active && IsSelfOrDescendant(hwnd, S().active);
    DestroyTree(hwnd);
    if (wasActive) ActivateAfterLoss(owner);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return hwnd == DesktopHandle() || Find(hwnd) ? TRUE : FALSE;
}

// Holds at any depth, but not for the window itself or for owned windows.
BOOL IsChild(HWND parent, HWND hwnd) {
    Window* w = Find(hwnd);
    return w && w->handle != parent && Find(parent) && IsSelfOrDescendant(parent, hwnd);
}

// One hidden ancestor is enough for FALSE; a hidden owner does not matter.
BOOL IsWindowVisible(HWND hwnd) {
    if (hwnd == DesktopHandle()) return TRUE;
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    for (; w; w = Find(w->parent))
        if (!(w->style & WS_VISIBLE)) return FALSE;
    return TRUE;
}

// Looks at the window's own style only: an enabled child of a disabled parent answers TRUE.
BOOL IsWindowEnabled(HWND hwnd) {
    if (hwnd == DesktopHandle()) return TRUE;
    Window* w = Find(hwnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    // No change, no WM_ENABLE: enabling a window that is not disabled compares true with true and
    // answers FALSE.
    if (bool(enable) == !wasDisabled) return wasDisabled;
    if (enable) {
        w->style &= ~DWORD(WS_DISABLED);
    } else {
        w->style |= WS_DISABLED;
        // The focus may not stay in a disabled window or below it.
        if (S().focus && IsSelfOrDescendant(hwnd, S().focus)) SetFocus(nullptr);
    }
    SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL ShowWindow(HWND hwnd, int command) {
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    bool show = command != SW_HIDE;
    // Showing a visible window sends no message but still goes on to activation and drawing below.
    if (show != bool(wasVisible)) {
        if (show) {
            w->style |= WS_VISIBLE;
        } else {
            w->style &= ~DWORD(WS_VISIBLE);
            ForgetActivation(hwnd);
        }
        SendMessageA(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    }
    w = Find(hwnd);
    if (!w || !show) return wasVisible;
    bool activates =
        command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE;
    if (IsTopLevel(*w) && activates && !(w->style & WS_DISABLED)) SetActiveWindow(hwnd);
    // A child has no pixels of its own, so the whole top-level window is shown again.
    if (Find(hwnd)) ShowSurface(TopLevelOf(hwnd));
    return wasVisible;
}

HWND GetParent(HWND hwnd) {
    Window* w = FindOrFail(hwnd);
    if (!w) return nullptr;
    return w->parent ? w->parent : w->owner;
}

HWND GetDesktopWindow() {
    return DesktopHandle();
}

// Answers the first match in handle order, not z-order. A null argument matches anything, an
// unregistered class nothing; titles must match exactly, case included.
HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    for (auto& [key, w] : S().windows) {
        if (!IsTopLevel(*w)) continue;
        if (className) {
            WindowClass* c = FindClass(className);
            if (!c || !SameName(c->name.c_str(), w->className.c_str())) continue;
        }
        if (windowName && (IS_INTRESOURCE(windowName) || w->text != windowName)) continue;
        return w->handle;
    }
    return nullptr;
}
