// What a window carries: its longs (procedure, style, id, user data, extra bytes) and text.
#include "platform/kernel.h"
#include "platform/user/user_private.h"

#include <cstring>

namespace pyxle::platform::user {
namespace {

// Reads and writes the values that a window record holds under the GWL_ indexes or in its extra
// bytes, for entry points of two widths. SetLong calls GetLong first, which fetches the old value
// and also checks the handle and the index, so the writes after it need no check of their own. An
// index from zero up is a byte offset, and the whole value must fit: with 8 extra bytes, 4 bytes
// at offset 4 are accepted and at offset 5 refused. Text is not touched directly but goes through
// messages, so a window procedure can answer for it.
bool ExtraSlot(Window& w, int index, size_t size) {
    return index >= 0 && size_t(index) + size <= w.extra.size();
}

bool GetLong(HWND hwnd, int index, size_t size, LONG_PTR* value) {
    Window* w = FindOrFail(hwnd);
    if (!w) return false;
    switch (index) {
    case GWL_WNDPROC:
        *value = LONG_PTR(w->proc);
        return true;
    case GWL_HINSTANCE:
        *value = LONG_PTR(w->instance);
        return true;
    // The same choice as GetParent makes: the parent of a child, otherwise the owner.
    case GWL_HWNDPARENT:
        *value = LONG_PTR(w->parent ? w->parent : w->owner);
        return true;
    case GWL_ID:
        *value = w->id;
        return true;
    // Going through LONG extends the sign, so a style with the top bit set, such as WS_POPUP,
    // reads as a negative number in both widths.
    case GWL_STYLE:
        *value = LONG_PTR(LONG(w->style));
        return true;
    case GWL_EXSTYLE:
        *value = LONG_PTR(LONG(w->exStyle));
        return true;
    case GWL_USERDATA:
        *value = w->userData;
        return true;
    default:
        break;
    }
    if (!ExtraSlot(*w, index, size)) {
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    if (size == sizeof(LONG)) {
        // The offset may be unaligned, so the bytes are copied instead of read through a LONG
        // pointer.
        LONG v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        *value = v;
    } else {
        std::memcpy(value, w->extra.data() + index, sizeof *value);
    }
    return true;
}

bool SetLong(HWND hwnd, int index, size_t size, LONG_PTR value, LONG_PTR* old) {
    if (!GetLong(hwnd, index, size, old)) return false;
    Window* w = Find(hwnd);
    switch (index) {
    case GWL_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(value);
        return true;
    case GWL_HINSTANCE:
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return true;
    case GWL_ID:
        w->id = value;
        return true;
    case GWL_STYLE:
        w->style = DWORD(value);
        return true;
    case GWL_EXSTYLE:
        w->exStyle = DWORD(value);
        return true;
    case GWL_USERDATA:
        w->userData = value;
        return true;
    // Changes the owner of a top-level window; a child is refused, and so is an unknown owner.
    // Null removes the owner.
    case GWL_HWNDPARENT: {
        HWND owner = reinterpret_cast<HWND>(value);
        if (!IsTopLevel(*w) || (owner && !Find(owner))) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        w->owner = owner ? TopLevelOf(owner) : nullptr;
        // Passing one of the window's own children leads back to the window itself. Owning itself
        // would make DestroyTree call itself on it without end.
        if (w->owner == hwnd) w->owner = nullptr;
        return true;
    }
    default:
        break;
    }
    // The narrow form writes four bytes only and leaves those next to them alone.
    if (size == sizeof(LONG)) {
        LONG v = LONG(value);
        std::memcpy(w->extra.data() + index, &v, sizeof v);
    } else {
        std::memcpy(w->extra.data() + index, &value, sizeof value);
    }
    return true;
}

bool IsPointerIndex(int index) {
    return index == GWL_WNDPROC || index == GWL_HINSTANCE || index == GWL_HWNDPARENT;
}

} // namespace
} // namespace pyxle::platform::user

using namespace pyxle::platform::user;

// The 32-bit forms refuse the indexes that hold pointers, which do not fit in a LONG.
LONG GetWindowLongA(HWND hwnd, int index) {
    if (IsPointerIndex(index)) {
        // The index is blamed only if the window exists, so a bad handle keeps its own error.
        if (FindOrFail(hwnd)) SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR value = 0;
    return GetLong(hwnd, index, sizeof(LONG), &value) ? LONG(value) : 0;
}

// A result of 0 means either failure or an old value of 0.
LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    if (IsPointerIndex(index)) {
        if (FindOrFail(hwnd)) SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR old = 0;
    return SetLong(hwnd, index, sizeof(LONG), value, &old) ? LONG(old) : 0;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    LONG_PTR value = 0;
    return GetLong(hwnd, index, sizeof(LONG_PTR), &value) ? value : 0;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    LONG_PTR old = 0;
    return SetLong(hwnd, index, sizeof(LONG_PTR), value, &old) ? old : 0;
}

// The window must exist, but the text is stored only by whatever handles WM_SETTEXT.
BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (!FindOrFail(hwnd)) return FALSE;
    return SendMessageA(hwnd, WM_SETTEXT, 0, LPARAM(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    if (!FindOrFail(hwnd)) return 0;
    if (!buffer || size <= 0) return 0;
    // Leaves a valid empty string if the window procedure does not fill the buffer.
    buffer[0] = '\0';
    return int(SendMessageA(hwnd, WM_GETTEXT, WPARAM(size), LPARAM(buffer)));
}

int GetWindowTextLengthA(HWND hwnd) {
    if (!FindOrFail(hwnd)) return 0;
    return int(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}
