// Window classes: registered once by name (regardless of case), found by name or atom.
#include "platform/kernel.h"
#include "platform/user/user_private.h"

#include <algorithm>

namespace pyxle::platform::user {

// Looks a class up by atom when `name` is a small integer in pointer form, else by its text. Null
// is turned away first because IS_INTRESOURCE holds for it too. The result points into the class
// list, so it goes stale once a class is added or removed.
WindowClass* FindClass(LPCSTR name) {
    if (!name) return nullptr;
    for (WindowClass& c : S().classes) {
        if (IS_INTRESOURCE(name) ? c.atom == ATOM(uintptr_t(name)) : SameName(c.name.c_str(), name))
            return &c;
    }
    return nullptr;
}

} // namespace pyxle::platform::user

using namespace pyxle::platform::user;

ATOM RegisterClassA(const WNDCLASSA* wndClass) {
    if (!wndClass || !wndClass->lpszClassName || IS_INTRESOURCE(wndClass->lpszClassName) ||
        !*wndClass->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (FindClass(wndClass->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    State& s = S();
    WindowClass c;
    // This copy still carries the caller's string pointers; the strings kept in name and menuName
    // are what GetClassInfoA hands out in their place.
    c.info = *wndClass;
    c.name = wndClass->lpszClassName;
    if (wndClass->lpszMenuName && !IS_INTRESOURCE(wndClass->lpszMenuName))
        c.menuName = wndClass->lpszMenuName;
    c.info.cbWndExtra = std::clamp(wndClass->cbWndExtra, 0, 4096);
    c.info.cbClsExtra = std::clamp(wndClass->cbClsExtra, 0, 4096);
    c.atom = s.nextAtom++;
    // A counter that has wrapped to 0 would give an atom that reads as failure, so it restarts at
    // 0xC000.
    if (s.nextAtom == 0) s.nextAtom = 0xC000;
    s.classes.push_back(std::move(c));
    return s.classes.back().atom;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    WindowClass* c = FindClass(className);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (c->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    auto& classes = S().classes;
    // The distance from the first element is the index to erase, which relies on the classes lying
    // in one contiguous block.
    classes.erase(classes.begin() + (c - classes.data()));
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, LPWNDCLASSA wndClass) {
    WindowClass* c = FindClass(className);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (!wndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *wndClass = c->info;
    wndClass->lpszClassName = c->name.c_str();
    if (!c->menuName.empty()) wndClass->lpszMenuName = c->menuName.c_str();
    return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
    std::string name;
    if (hwnd == DesktopHandle()) {
        name = "#32769";
    } else {
        Window* w = FindOrFail(hwnd);
        if (!w) return 0;
        name = w->className;
    }
    int copied;
    CopyText(name, buffer, size, &copied);
    return copied;
}

// Loads nothing: the handle is a base plus the id, and named cursors share the id 0xFFFF. Ids stop
// at 0xFFFF, so cursor handles end at 0x700FFFF, below the icon handles that start at 0x7100000.
HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
    uintptr_t id = IS_INTRESOURCE(name) ? uintptr_t(name) : 0xFFFF;
    return reinterpret_cast<HCURSOR>(0x7000000 + id);
}

HICON LoadIconA(HINSTANCE, LPCSTR name) {
    uintptr_t id = IS_INTRESOURCE(name) ? uintptr_t(name) : 0xFFFF;
    return reinterpret_cast<HICON>(0x7100000 + id);
}
