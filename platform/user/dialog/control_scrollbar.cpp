// Horizontal scroll bars: arrows (SB_LINELEFT, SB_LINERIGHT), the track on either side of the
// thumb (SB_PAGELEFT, SB_PAGERIGHT), the thumb dragged (SB_THUMBTRACK while it moves,
// SB_THUMBPOSITION where it is let go), SB_ENDSCROLL when the mouse lets go; with the focus,
// the arrow keys, Page Up and Down, and Home and End (SB_LEFT, SB_RIGHT). Each reaches the
// parent as WM_HSCROLL with the bar as lParam.
#include "platform/user/dialog/dialog_private.h"
#include "platform/user/dialog/paint.h"

#include <algorithm>

namespace pyxle::platform::user::dialog {
namespace {

// Turns mouse and key input into WM_HSCROLL messages, with the part under the button kept in
// ScrollData::held from press to release. PartAt picks the part, and painting, dragging and the
// repeat timer all go by it. ThumbLeft and PosAt convert between positions and pixels over the
// same Layout. The bar never changes its own pos on input: the parent answers a report with
// SetScrollPos, or the thumb stays, or falls back, where it was.
enum Part { kNone, kLeftArrow, kRightArrow, kPageLeft, kPageRight, kThumb };

// Arrows and the track repeat while held: first after a pause, then quickly.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 50;
// Indexed by Part, so the order must follow the enum. kThumb has no entry, as a drag sends its own
// codes; callers rule out kNone and kThumb before indexing.
constexpr int kCodes[] = {-1, SB_LINELEFT, SB_LINERIGHT, SB_PAGELEFT, SB_PAGERIGHT};

struct ScrollData {
    int minPos = 0;
    int maxPos = 100;
    int pos = 0;
    Part held = kNone;
    // A position, not a pixel. Kept apart from pos so that a SetScrollPos from the parent during a
    // drag does not pull the thumb from under the pointer.
    int trackPos = 0;   // where the dragged thumb stands
    int32_t grabX = 0;  // where the thumb was taken, from its left edge
    // The timer handler reads it to learn which part the pointer is over.
    int32_t mouseX = 0; // where the pointer is while a part is held
};

struct Layout {
    int32_t width, height, arrow, trackLeft, trackRight, thumbWidth;
};

// Worked out afresh from the window's size at each use, so a resize leaves nothing stale. A 200 by
// 16 bar has 16 wide arrows, a track from 16 to 184 and a 16 wide thumb; one only 20 wide has two
// arrows of 10, no track and a thumb of 0.
Layout LayoutOf(const Window& w) {
    Layout l{};
    l.width = w.rect.right - w.rect.left;
    l.height = w.rect.bottom - w.rect.top;
    l.arrow = std::min(l.height, l.width / 2);
    l.trackLeft = l.arrow;
    l.trackRight = l.width - l.arrow;
    l.thumbWidth = std::min(std::max(l.height, 8), std::max(0, l.trackRight - l.trackLeft));
    return l;
}

int32_t ThumbLeft(const Layout& l, const ScrollData& d, int pos) {
    int span = d.maxPos - d.minPos;
    int32_t room = l.trackRight - l.trackLeft - l.thumbWidth;
    if (span <= 0 || room <= 0) return l.trackLeft;
    // The product is taken in 64 bits so that a large range cannot overflow it. In the 200 by 16
    // bar with range 0..100 the room is 152, so position 50 stands at 16 + 76 = 92.
    return l.trackLeft + int32_t(int64_t(pos - d.minPos) * room / span);
}

int PosAt(const Layout& l, const ScrollData& d, int32_t thumbLeft) {
    int span = d.maxPos - d.minPos;
    int32_t room = l.trackRight - l.trackLeft - l.thumbWidth;
    if (span <= 0 || room <= 0) return d.minPos;
    // A thumb dragged past either end gives the end position.
    int32_t into = std::clamp(thumbLeft - l.trackLeft, 0, room);
    // Half the room is added to round to the nearest position, as ThumbLeft rounds down. Position
    // 51 stands at 93; back from 93, 7700 / 152 alone would give 50, while 7776 / 152 gives 51.
    return d.minPos + int((int64_t(into) * span + room / 2) / room);
}

void Arrow(paint::Canvas& c, const RECT& r, bool left, bool pressed) {
    c.Fill(r, paint::kFace);
    if (pressed)
        c.Frame(r, paint::kShadow, paint::kShadow);
    else
        c.Raised(r);
    int32_t cx = (r.left + r.right) / 2 + (pressed ? 1 : 0);
    int32_t cy = (r.top + r.bottom) / 2 + (pressed ? 1 : 0);
    // Four columns of 1, 3, 5 and 7 pixels, growing from the tip.
    for (int32_t i = 0; i < 4; i++) {
        int32_t x = left ? cx - 2 + i : cx + 1 - i;
        c.Fill(RECT{x, cy - i, x + 1, cy + i + 1}, paint::kBlack);
    }
}

void PaintBar(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return;
    ScrollData* d = DataOf<ScrollData>(hwnd);
    Layout l = LayoutOf(*w);
    paint::Canvas c(hwnd);
    Arrow(c, RECT{0, 0, l.arrow, l.height}, true, d->held == kLeftArrow);
    Arrow(c, RECT{l.trackRight, 0, l.width, l.height}, false, d->held == kRightArrow);
    // The track: a fine check of white and face.
    for (int32_t y = 0; y < l.height; y++)
        for (int32_t x = l.trackLeft; x < l.trackRight; x++)
            c.Pixel(x, y, (x + y) & 1 ? paint::kWhite : paint::kFace);
    // With an empty range the arrows and track are drawn, but no thumb.
    if (l.thumbWidth <= 0 || d->maxPos <= d->minPos) return;
    int32_t left = ThumbLeft(l, *d, d->held == kThumb ? d->trackPos : d->pos);
    RECT thumb{left, 0, left + l.thumbWidth, l.height};
    c.Fill(thumb, paint::kFace);
    c.Raised(thumb);
    if (S().focus == hwnd) c.Dotted(RECT{left + 3, 3, left + l.thumbWidth - 3, l.height - 3});
}

// The parent's handler runs before this returns and may destroy the bar, so callers report last or
// look the window up again.
void Report(HWND hwnd, int code, int pos) {
    Window* w = Find(hwnd);
    if (!w || !w->parent) return;
    SendMessageA(w->parent, WM_HSCROLL, MAKEWPARAM(WORD(code), WORD(pos)), LPARAM(hwnd));
}

Part PartAt(const Window& w, const ScrollData& d, int32_t x) {
    Layout l = LayoutOf(w);
    // The arrows are tested first, and pixels beyond the bar's ends count as the arrows: a
    // captured pointer that slides off the left end keeps the left arrow repeating.
    if (x < l.trackLeft) return kLeftArrow;
    if (x >= l.trackRight) return kRightArrow;
    int32_t left = ThumbLeft(l, d, d.pos);
    if (d.maxPos <= d.minPos) return kNone;
    if (x < left) return kPageLeft;
    if (x >= left + l.thumbWidth) return kPageRight;
    return kThumb;
}

// The class is checked before DataOf, since other classes keep data of other types.
ScrollData* BarData(HWND hwnd, int bar) {
    Window* w = Find(hwnd);
    if (!w || bar != SB_CTL || !SameName(w->className.c_str(), "ScrollBar")) return nullptr;
    return DataOf<ScrollData>(hwnd);
}

} // namespace

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        PaintBar(hwnd);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Repaint(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(hwnd);
        // Looked up only after SetFocus, which can run other handlers.
        Window* w = Find(hwnd);
        if (!w) return 0;
        ScrollData* d = DataOf<ScrollData>(hwnd);
        int32_t x = GET_X_LPARAM(lParam);
        d->held = PartAt(*w, *d, x);
        d->mouseX = x;
        SetCapture(hwnd);
        if (d->held == kThumb) {
            d->trackPos = d->pos;
            // Keeps the thumb from jumping to the pointer: taken at 100 with its edge at 92, grabX
            // is 8, and a move to 101 puts the edge at 93.
            d->grabX = x - ThumbLeft(LayoutOf(*w), *d, d->pos);
        } else if (d->held != kNone) {
            Repaint(hwnd);
            SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
            Report(hwnd, kCodes[d->held], 0);
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        Window* w = Find(hwnd);
        ScrollData* d = DataOf<ScrollData>(hwnd);
        d->mouseX = GET_X_LPARAM(lParam);
        if (!w || d->held != kThumb) return 0;
        int pos = PosAt(LayoutOf(*w), *d, GET_X_LPARAM(lParam) - d->grabX);
        // Several pixels can fall on one position, so the parent hears only of changes.
        if (pos != d->trackPos) {
            d->trackPos = pos;
            Repaint(hwnd);
            Report(hwnd, SB_THUMBTRACK, pos);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        ScrollData* d = DataOf<ScrollData>(hwnd);
        if (d->held == kNone) return 0;
        ReleaseCapture();
        KillTimer(hwnd, kRepeatTimer);
        Part held = d->held;
        // Cleared before the reports, so that a repaint from the parent's SetScrollPos draws the
        // thumb at pos and no longer at trackPos.
        d->held = kNone;
        Repaint(hwnd);
        if (held == kThumb) Report(hwnd, SB_THUMBPOSITION, DataOf<ScrollData>(hwnd)->trackPos);
        if (Find(hwnd)) Report(hwnd, SB_ENDSCROLL, 0);
        return 0;
    }
    case WM_TIMER: {
        Window* w = Find(hwnd);
        ScrollData* d = DataOf<ScrollData>(hwnd);
        if (!w || d->held == kNone || d->held == kThumb || GetCapture() != hwnd) {
            KillTimer(hwnd, kRepeatTimer);
            return 0;
        }
        // Setting the same timer again replaces the first pause of 400 ms with 50 ms.
        SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
        // The track repeats only while the pointer stays on the same side of the thumb.
        if (PartAt(*w, *d, d->mouseX) == d->held) Report(hwnd, kCodes[d->held], 0);
        return 0;
    }
    case WM_KEYDOWN: {
        if (HandleDialogKey(hwnd, UINT(wParam))) return 0;
        // SB_LINELEFT is 0, so "no code" has to be negative.
        int code = -1;
        switch (wParam) {
        case VK_LEFT:
        case VK_UP:
            code = SB_LINELEFT;
            break;
        case VK_RIGHT:
        case VK_DOWN:
            code = SB_LINERIGHT;
            break;
        case VK_PRIOR:
            code = SB_PAGELEFT;
            break;
        case VK_NEXT:
            code = SB_PAGERIGHT;
            break;
        case VK_HOME:
            code = SB_LEFT;
            break;
        case VK_END:
            code = SB_RIGHT;
            break;
        default:
            break;
        }
        if (code >= 0) Report(hwnd, code, 0);
        return 0;
    }
    case WM_KEYUP:
        if (wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_UP || wParam == VK_DOWN ||
            wParam == VK_PRIOR || wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END)
            Report(hwnd, SB_ENDSCROLL, 0);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

} // namespace pyxle::platform::user::dialog

using namespace pyxle::platform::user;
using namespace pyxle::platform::user::dialog;

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    ScrollData* d = BarData(hwnd, bar);
    if (!d) return 0;
    int before = d->pos;
    // std::clamp needs its low bound first, and the range may have been set backwards.
    d->pos = std::clamp(pos, std::min(d->minPos, d->maxPos), std::max(d->minPos, d->maxPos));
    if (redraw) Repaint(hwnd);
    return before;
}

int GetScrollPos(HWND hwnd, int bar) {
    ScrollData* d = BarData(hwnd, bar);
    return d ? d->pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    ScrollData* d = BarData(hwnd, bar);
    if (!d) return FALSE;
    d->minPos = minPos;
    d->maxPos = maxPos;
    // A position outside the new range moves to its nearer end, without a report to the parent: 80
    // becomes 50 when the range shrinks to 0..50.
    d->pos = std::clamp(d->pos, std::min(minPos, maxPos), std::max(minPos, maxPos));
    if (redraw) Repaint(hwnd);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
    ScrollData* d = BarData(hwnd, bar);
    if (!d) return FALSE;
    if (minPos) *minPos = d->minPos;
    if (maxPos) *maxPos = d->maxPos;
    return TRUE;
}
