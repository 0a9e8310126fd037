// Single-line edit controls: typing and backspace at the caret, a selection made by the mouse
// or by Tab (which selects the whole text), digits only with ES_NUMBER, right-aligned with
// ES_RIGHT, scrolling sideways with ES_AUTOHSCROLL (else text stops where the control ends).
// With ES_PASSWORD it shows '*' for each character and keeps its text in one buffer that it
// wipes whenever the text changes or goes. A plain edit's text is Latin-1, a byte a character;
// a password edit's is UTF-8 (it is never drawn), so that it takes any character: WM_CHAR's
// Latin-1 and WM_UNICHAR's code points alike, and WM_SETTEXT and WM_GETTEXT give and answer
// UTF-8 bytes. Positions (the caret, the selection, EM_SETSEL and EM_GETSEL) count
// characters. Tells its parent EN_SETFOCUS, EN_CHANGE and EN_KILLFOCUS.
#include "platform/user/dialog/dialog_private.h"
#include "platform/user/dialog/font.h"
#include "platform/user/dialog/paint.h"
#include "platform/utf8.h"

#include <algorithm>
#include <string.h>

namespace pyxle::platform::user::dialog {
namespace {

constexpr size_t kMaxText = 255;
constexpr int32_t kMargin = 1;
constexpr char kMask = '*';

struct EditData {
    size_t caret = 0;
    size_t anchor = 0;  // the other end of the selection
    int32_t scroll = 0; // pixels of text scrolled out on the left
    bool tracking = false;
};

int32_t Width(const std::string& s, size_t n) {
    return font::TextWidth(s.data(), std::min(n, s.size()));
}

bool IsPassword(const Window& w) {
    return (w.style & ES_PASSWORD) != 0;
}

// Character boundaries in the text, given as byte offsets: every byte in a plain edit, the
// start of each UTF-8 sequence in a password edit (and the text's two ends).
bool StartsChar(const Window& w, size_t i) {
    return i == 0 || i >= w.text.size() || !IsPassword(w) || !IsUtf8Continuation(w.text[i]);
}

// The boundary after byte i, at most the text's end.
size_t NextChar(const Window& w, size_t i) {
    size_t end = w.text.size();
    if (i >= end) return end;
    do i++;
    while (!StartsChar(w, i));
    return i;
}

// The boundary before byte i, at least 0.
size_t PrevChar(const Window& w, size_t i) {
    if (i == 0) return 0;
    do i--;
    while (!StartsChar(w, i));
    return i;
}

// How many characters begin before byte i: where byte i lies among what the control shows.
size_t CharsBefore(const Window& w, size_t i) {
    i = std::min(i, w.text.size());
    if (!IsPassword(w)) return i;
    size_t n = 0;
    for (size_t j = 0; j < i; j++) n += StartsChar(w, j);
    return n;
}

// The byte where character n begins, at most the text's end.
size_t ByteOfChar(const Window& w, size_t n) {
    size_t i = 0;
    while (n-- > 0 && i < w.text.size()) i = NextChar(w, i);
    return i;
}

// What the control shows of its text.
std::string Shown(const Window& w) {
    return IsPassword(w) ? std::string(CharsBefore(w, w.text.size()), kMask) : w.text;
}

// Zeroes the whole buffer, beyond the text too (what an earlier, longer text left there).
void Wipe(std::string& text) {
    explicit_bzero(text.data(), text.capacity());
    text.clear();
}

// A password's buffer made as large as its text may become, so that editing never moves the
// text and leaves a copy behind.
void ReserveInPlace(std::string& text) {
    if (text.capacity() >= kMaxText) return;
    std::string bigger;
    bigger.reserve(kMaxText);
    bigger.assign(text);
    Wipe(text);
    text.swap(bigger);
}

// Where text x 0 lies in the control, keeping the caret in view.
int32_t TextOrigin(const Window& w, EditData& d) {
    int32_t room = (w.rect.right - w.rect.left) - 2 * kMargin;
    const std::string shown = Shown(w);
    int32_t whole = Width(shown, shown.size());
    if (whole <= room) {
        d.scroll = 0;
        DWORD align = w.style & (ES_CENTER | ES_RIGHT);
        if (align == ES_RIGHT) return kMargin + room - whole;
        if (align == ES_CENTER) return kMargin + (room - whole) / 2;
        return kMargin;
    }
    int32_t caretX = Width(shown, CharsBefore(w, d.caret));
    if (caretX - d.scroll > room) d.scroll = caretX - room;
    if (caretX < d.scroll) d.scroll = caretX;
    d.scroll = std::clamp(d.scroll, 0, std::max(0, whole - room));
    return kMargin - d.scroll;
}

size_t IndexAt(const Window& w, EditData& d, int32_t x) {
    int32_t origin = TextOrigin(w, d);
    const std::string shown = Shown(w);
    size_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (size_t i = 0, at = 0;; i = NextChar(w, i), at++) {
        int32_t distance = std::abs(origin + Width(shown, at) - x);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
        if (i == w.text.size()) return best;
    }
}

void PaintEdit(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return;
    EditData* d = DataOf<EditData>(hwnd);
    paint::Canvas c(hwnd);
    int32_t width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    bool disabled = (w->style & WS_DISABLED) != 0;
    c.Fill(RECT{0, 0, width, height}, disabled ? paint::kFace : paint::kWhite);
    int32_t origin = TextOrigin(*w, *d);
    int32_t line = font::DialogMetrics().height;
    int32_t y = (height - line) / 2;
    const std::string t = Shown(*w);
    c.Text(origin, y, t.data(), t.size(), disabled ? paint::kShadow : paint::kBlack);
    bool focused = S().focus == hwnd;
    size_t from = CharsBefore(*w, std::min(d->caret, d->anchor)),
           to = CharsBefore(*w, std::max(d->caret, d->anchor));
    if (focused && from < to) {
        int32_t left = origin + Width(t, from), right = origin + Width(t, to);
        c.Fill(RECT{left, y, right, y + line}, paint::kNavy);
        c.Text(left, y, t.data() + from, to - from, paint::kWhite);
    }
    if (focused) {
        int32_t x = std::clamp(origin + Width(t, CharsBefore(*w, d->caret)), 0, width - 1);
        c.Fill(RECT{x, y, x + 1, y + line}, paint::kBlack);
    }
}

void Changed(HWND hwnd) {
    Repaint(hwnd);
    Notify(hwnd, EN_CHANGE);
}

// Replaces the selection with the one character of `n` bytes at `s` (none for 0) where the
// rules allow it: a character that does not fit is left out whole.
void Insert(HWND hwnd, const char* s, size_t n) {
    Window* w = Find(hwnd);
    EditData* d = DataOf<EditData>(hwnd);
    size_t from = std::min(d->caret, d->anchor), to = std::max(d->caret, d->anchor);
    size_t size = w->text.size() - (to - from) + n;
    if (size > kMaxText) return;
    if (!(w->style & ES_AUTOHSCROLL) && n > 0) {
        size_t stars =
            CharsBefore(*w, w->text.size()) - CharsBefore(*w, to) + CharsBefore(*w, from) + 1;
        std::string next = IsPassword(*w)
                               ? std::string(stars, kMask)
                               : w->text.substr(0, from) + std::string(s, n) + w->text.substr(to);
        if (Width(next, next.size()) > (w->rect.right - w->rect.left) - 2 * kMargin) return;
    }
    if (IsPassword(*w)) ReserveInPlace(w->text);
    w->text.replace(from, to - from, s, n);
    d->caret = d->anchor = from + n;
    Changed(hwnd);
}

// A character typed, by its code point: a plain edit takes Latin-1 only.
void OnChar(HWND hwnd, uint32_t code) {
    Window* w = Find(hwnd);
    EditData* d = DataOf<EditData>(hwnd);
    if (code == '\b') {
        if (d->caret == d->anchor) d->anchor = PrevChar(*w, d->caret);
        if (d->caret != d->anchor) Insert(hwnd, "", 0);
        return;
    }
    if (code < 32) return;
    if ((w->style & ES_NUMBER) && (code < '0' || code > '9')) return;
    char bytes[4];
    size_t n = 0;
    if (IsPassword(*w)) {
        n = EncodeUtf8(code, bytes);
    } else if (code <= 0xFF) {
        bytes[0] = char(code);
        n = 1;
    }
    if (n) Insert(hwnd, bytes, n);
    explicit_bzero(bytes, sizeof bytes);
}

void OnKey(HWND hwnd, UINT vk) {
    Window* w = Find(hwnd);
    EditData* d = DataOf<EditData>(hwnd);
    bool shift = GetKeyState(VK_SHIFT) < 0;
    size_t caret = d->caret;
    switch (vk) {
    case VK_LEFT:
        caret = PrevChar(*w, caret);
        break;
    case VK_RIGHT:
        caret = NextChar(*w, caret);
        break;
    case VK_HOME:
        caret = 0;
        break;
    case VK_END:
        caret = w->text.size();
        break;
    case VK_DELETE:
        if (d->caret == d->anchor) d->anchor = NextChar(*w, d->caret);
        if (d->caret != d->anchor) Insert(hwnd, "", 0);
        return;
    default:
        return;
    }
    d->caret = caret;
    if (!shift) d->anchor = caret;
    Repaint(hwnd);
}

} // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        PaintEdit(hwnd);
        return 0;
    case WM_SETTEXT: {
        if (Window* w = Find(hwnd); w && IsPassword(*w)) Wipe(w->text);
        LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        if (Window* w = Find(hwnd); w && w->text.size() > kMaxText)
            w->text.resize(StartsChar(*w, kMaxText) ? kMaxText : PrevChar(*w, kMaxText));
        EditData* d = DataOf<EditData>(hwnd);
        d->caret = d->anchor = 0;
        d->scroll = 0;
        Repaint(hwnd);
        return r;
    }
    case EM_SETSEL: {
        Window* w = Find(hwnd);
        EditData* d = DataOf<EditData>(hwnd);
        auto byteOf = [w](intptr_t v) {
            return v < 0 ? w->text.size() : ByteOfChar(*w, size_t(v));
        };
        d->anchor = byteOf(intptr_t(wParam));
        d->caret = byteOf(lParam);
        Repaint(hwnd);
        return 0;
    }
    case EM_GETSEL: {
        Window* w = Find(hwnd);
        EditData* d = DataOf<EditData>(hwnd);
        DWORD from = DWORD(CharsBefore(*w, std::min(d->caret, d->anchor))),
              to = DWORD(CharsBefore(*w, std::max(d->caret, d->anchor)));
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = from;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = to;
        return LRESULT(MAKELONG(from, to));
    }
    case WM_DESTROY:
        if (Window* w = Find(hwnd); w && IsPassword(*w)) Wipe(w->text);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SETFOCUS:
        Repaint(hwnd);
        Notify(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        Repaint(hwnd);
        Notify(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        Repaint(hwnd);
        return 0;
    case WM_CHAR:
        OnChar(hwnd, uint32_t(wParam & 0xFF));
        return 0;
    case WM_UNICHAR:
        // Beyond Latin-1 only a password edit keeps the character; a plain one answers as
        // DefWindowProcA does, that it takes none.
        if (Window* w = Find(hwnd); !w || !IsPassword(*w))
            return DefWindowProcA(hwnd, message, wParam, lParam);
        if (wParam == UNICODE_NOCHAR) return TRUE;
        if (wParam <= 0x10FFFF) OnChar(hwnd, uint32_t(wParam));
        return 0;
    case WM_KEYDOWN:
        if (!HandleDialogKey(hwnd, UINT(wParam))) OnKey(hwnd, UINT(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(hwnd);
        Window* w = Find(hwnd);
        if (!w) return 0;
        EditData* d = DataOf<EditData>(hwnd);
        d->caret = IndexAt(*w, *d, GET_X_LPARAM(lParam));
        if (!(wParam & MK_SHIFT)) d->anchor = d->caret;
        if (message == WM_LBUTTONDBLCLK) {
            d->anchor = 0;
            d->caret = w->text.size();
        }
        d->tracking = true;
        SetCapture(hwnd);
        Repaint(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE: {
        Window* w = Find(hwnd);
        EditData* d = DataOf<EditData>(hwnd);
        if (!w || !d->tracking) return 0;
        size_t at = IndexAt(*w, *d, GET_X_LPARAM(lParam));
        if (at != d->caret) {
            d->caret = at;
            Repaint(hwnd);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        EditData* d = DataOf<EditData>(hwnd);
        if (d->tracking) ReleaseCapture();
        d->tracking = false;
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

} // namespace pyxle::platform::user::dialog
