// Single-line edit controls: typing and backspace at the caret, a selection made by the mouse
// or by Tab (which selects the whole text), digits only with ES_NUMBER, right-aligned with
// ES_RIGHT, scrolling sideways with ES_AUTOHSCROLL (else text stops where the control ends).
// With ES_PASSWORD it shows '*' for each character and keeps its text in one buffer that it
// wipes whenever the text changes or goes. Tells its parent EN_SETFOCUS, EN_CHANGE and
// EN_KILLFOCUS.
#include "platform/user/dialog_font.h"
#include "platform/user/dialog_private.h"
#include "platform/user/paint.h"

#include <algorithm>
#include <string.h>

namespace pyxle::platform::user::dialog {
namespace {

// Longest text in characters. Insert refuses to go past it and WM_SETTEXT cuts down to it, so
// ReserveInPlace needs no more room than this.
constexpr size_t kMaxText = 255;
constexpr int32_t kMargin = 1;
constexpr char kMask = '*';

// caret and anchor are positions between characters, from 0 to the text's length. When they are
// equal nothing is selected; either one may be the lower, so users of the selection sort them
// first.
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

// What the control shows of its text.
std::string Shown(const Window& w) {
    return IsPassword(w) ? std::string(w.text.size(), kMask) : w.text;
}

// Zeroes the whole buffer, beyond the text too (what an earlier, longer text left there).
void Wipe(std::string& text) {
    // A plain memset just before the memory is given up could be optimized away; explicit_bzero is
    // not.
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
    // The old buffer is wiped after the copy and before the swap, so what `bigger` frees on return
    // no longer holds the text.
    Wipe(text);
    text.swap(bigger);
}

// Where text x 0 lies in the control, keeping the caret in view.
int32_t TextOrigin(const Window& w, EditData& d) {
    // Text that fits is aligned and never scrolled. Longer text scrolls just far enough to show
    // the caret: in a control 100 wide, room is 98; with the caret at text x 120 and scroll 0,
    // scroll becomes 22 and the origin -21. Painting and hit testing both come through here, so
    // either may change d.scroll.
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
    int32_t caretX = Width(shown, d.caret);
    if (caretX - d.scroll > room) d.scroll = caretX - room;
    if (caretX < d.scroll) d.scroll = caretX;
    // After a deletion the old scroll may be too large; this limit keeps the end of the text from
    // leaving a gap on the right.
    d.scroll = std::clamp(d.scroll, 0, std::max(0, whole - room));
    return kMargin - d.scroll;
}

// Finds the gap between characters nearest to x. With characters 8 wide and the origin at 1, x 14
// is 5 from gap 1 and 3 from gap 2, so the result is 2. A tie goes to the lower index, and points
// beyond either end give 0 or the text's length.
size_t IndexAt(const Window& w, EditData& d, int32_t x) {
    int32_t origin = TextOrigin(w, d);
    const std::string shown = Shown(w);
    size_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (size_t i = 0; i <= shown.size(); i++) {
        int32_t distance = std::abs(origin + Width(shown, i) - x);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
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
    size_t from = std::min(d->caret, d->anchor), to = std::max(d->caret, d->anchor);
    // The whole text is already drawn, so the selected part is painted over it, starting where the
    // text before it ends.
    if (focused && from < to) {
        int32_t left = origin + Width(t, from), right = origin + Width(t, to);
        c.Fill(RECT{left, y, right, y + line}, paint::kNavy);
        c.Text(left, y, t.data() + from, to - from, paint::kWhite);
    }
    if (focused) {
        // The clamp keeps the one-pixel caret visible when it stands at the very edge of the
        // control.
        int32_t x = std::clamp(origin + Width(t, d->caret), 0, width - 1);
        c.Fill(RECT{x, y, x + 1, y + line}, paint::kBlack);
    }
}

// Notify comes last because the parent's handler may destroy the control; callers must not touch
// the window or its data after this.
void Changed(HWND hwnd) {
    Repaint(hwnd);
    Notify(hwnd, EN_CHANGE);
}

// Replaces the selection with the `n` characters at `s` where the rules allow it.
void Insert(HWND hwnd, const char* s, size_t n) {
    Window* w = Find(hwnd);
    EditData* d = DataOf<EditData>(hwnd);
    size_t from = std::min(d->caret, d->anchor), to = std::max(d->caret, d->anchor);
    size_t size = w->text.size() - (to - from) + n;
    if (size > kMaxText) return;
    // Deletions skip the width test, so text that is already too wide can still be shortened. For
    // a password the test measures a row of masks, which avoids building another copy of the real
    // text.
    if (!(w->style & ES_AUTOHSCROLL) && n > 0) {
        std::string next = IsPassword(*w)
                               ? std::string(size, kMask)
                               : w->text.substr(0, from) + std::string(s, n) + w->text.substr(to);
        if (Width(next, next.size()) > (w->rect.right - w->rect.left) - 2 * kMargin) return;
    }
    if (IsPassword(*w)) ReserveInPlace(w->text);
    w->text.replace(from, to - from, s, n);
    d->caret = d->anchor = from + n;
    Changed(hwnd);
}

void OnChar(HWND hwnd, char ch) {
    Window* w = Find(hwnd);
    EditData* d = DataOf<EditData>(hwnd);
    if (ch == '\b') {
        // With nothing selected, selects the character before the caret, so that backspace becomes
        // the removal of a selection. At the start of the text nothing happens.
        if (d->caret == d->anchor && d->caret > 0) d->anchor = d->caret - 1;
        if (d->caret != d->anchor) Insert(hwnd, "", 0);
        return;
    }
    // Drops control characters such as Tab and Enter. The cast keeps characters from 128 up, which
    // would be negative where char is signed.
    if (static_cast<unsigned char>(ch) < 32) return;
    if ((w->style & ES_NUMBER) && (ch < '0' || ch > '9')) return;
    Insert(hwnd, &ch, 1);
}

void OnKey(HWND hwnd, UINT vk) {
    Window* w = Find(hwnd);
    EditData* d = DataOf<EditData>(hwnd);
    bool shift = GetKeyState(VK_SHIFT) < 0;
    size_t caret = d->caret;
    switch (vk) {
    case VK_LEFT:
        if (caret > 0) caret--;
        break;
    case VK_RIGHT:
        if (caret < w->text.size()) caret++;
        break;
    case VK_HOME:
        caret = 0;
        break;
    case VK_END:
        caret = w->text.size();
        break;
    case VK_DELETE:
        if (d->caret == d->anchor && d->caret < w->text.size()) d->anchor = d->caret + 1;
        if (d->caret != d->anchor) Insert(hwnd, "", 0);
        return;
    default:
        return;
    }
    d->caret = caret;
    // With Shift held the anchor stays behind, so the movement grows or shrinks the selection;
    // otherwise it follows and the selection ends.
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
        // Wiped before the new text is stored, because storing it may replace the buffer and free
        // the old one with the password still in it.
        if (Window* w = Find(hwnd); w && IsPassword(*w)) Wipe(w->text);
        LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        if (Window* w = Find(hwnd); w && w->text.size() > kMaxText) w->text.resize(kMaxText);
        EditData* d = DataOf<EditData>(hwnd);
        // The old positions could lie beyond the end of the new text.
        d->caret = d->anchor = 0;
        d->scroll = 0;
        Repaint(hwnd);
        return r;
    }
    case EM_SETSEL: {
        Window* w = Find(hwnd);
        EditData* d = DataOf<EditData>(hwnd);
        size_t size = w->text.size();
        // Negative positions mean the end of the text, and larger ones stop there: for five
        // characters, 0 and -1 select from 0 to 5 with the caret at 5.
        auto clampTo = [size](intptr_t v) { return v < 0 ? size : std::min(size_t(v), size); };
        d->anchor = clampTo(intptr_t(wParam));
        d->caret = clampTo(lParam);
        Repaint(hwnd);
        return 0;
    }
    case EM_GETSEL: {
        EditData* d = DataOf<EditData>(hwnd);
        DWORD from = DWORD(std::min(d->caret, d->anchor)),
              to = DWORD(std::max(d->caret, d->anchor));
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = from;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = to;
        // Both ends fit in 16 bits because the text is at most kMaxText long.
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
        OnChar(hwnd, char(wParam));
        return 0;
    case WM_KEYDOWN:
        if (!HandleDialogKey(hwnd, UINT(wParam))) OnKey(hwnd, UINT(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(hwnd);
        // Looked up only after SetFocus, since the parent hears EN_SETFOCUS during it and may
        // destroy the control.
        Window* w = Find(hwnd);
        if (!w) return 0;
        EditData* d = DataOf<EditData>(hwnd);
        d->caret = IndexAt(*w, *d, GET_X_LPARAM(lParam));
        // A click with Shift keeps the old anchor and so extends the selection to the click.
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
        // Only the caret follows the mouse, while the anchor stays at the press. Dragging past an
        // edge picks characters out of view, and the next TextOrigin scrolls to them.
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
