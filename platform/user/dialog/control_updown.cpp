// The spin control ("msctls_updown32"): an upper and a lower arrow beside its buddy. Each
// click reports WM_VSCROLL SB_THUMBPOSITION to the parent with the new position, one less for
// the upper arrow and one more for the lower (within 0..32767, so that an upper click at the
// low end reports the same position again), repeating while the arrow is held, then
// SB_ENDSCROLL when the mouse lets go.
#include "platform/user/dialog/dialog_private.h"
#include "platform/user/dialog/paint.h"

#include <algorithm>

namespace pyxle::platform::user::dialog {
namespace {

constexpr int kMaxPos = 32767;
// An arrow held down repeats: first after a pause, then quickly.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 100;

struct UpDownData {
    HWND buddy = nullptr;
    int pos = 0;
    int held = 0; // 1 upper arrow, 2 lower arrow
};

// UDS_AUTOBUDDY takes the control made before it; UDS_ALIGNRIGHT puts the arrows over the
// buddy's right end, the buddy giving up that much width.
void AttachBuddy(HWND hwnd) {
    Window* w = Find(hwnd);
    Window* parent = w ? Find(w->parent) : nullptr;
    if (!parent || !(w->style & UDS_AUTOBUDDY)) return;
    auto at = std::find(parent->children.begin(), parent->children.end(), hwnd);
    if (at == parent->children.begin() || at == parent->children.end()) return;
    HWND buddy = *(at - 1);
    DataOf<UpDownData>(hwnd)->buddy = buddy;
    if (!(w->style & UDS_ALIGNRIGHT)) return;
    Window* b = Find(buddy);
    RECT outer = OuterRect(buddy);
    int32_t edge = b->rect.left - outer.left;
    int32_t width = w->rect.right - w->rect.left;
    int32_t buddyWidth = std::max(0, (outer.right - outer.left) - width + edge) - 2 * edge;
    MoveWindow(buddy, b->rect.left, b->rect.top, std::max(buddyWidth, 0),
               b->rect.bottom - b->rect.top, FALSE);
    MoveWindow(hwnd, outer.right - width, outer.top, width, outer.bottom - outer.top, FALSE);
}

void Half(paint::Canvas& c, const RECT& r, bool up, bool pressed) {
    c.Fill(r, paint::kFace);
    if (pressed)
        c.Frame(r, paint::kShadow, paint::kShadow);
    else
        c.Raised(r);
    int32_t cx = (r.left + r.right) / 2 - 1 + (pressed ? 1 : 0);
    int32_t cy = (r.top + r.bottom) / 2 + (pressed ? 1 : 0);
    for (int32_t i = 0; i < 3; i++) {
        int32_t y = up ? cy - 1 + i : cy + 1 - i;
        c.Fill(RECT{cx - i, y, cx + i + 1, y + 1}, paint::kBlack);
    }
}

void PaintUpDown(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return;
    UpDownData* d = DataOf<UpDownData>(hwnd);
    paint::Canvas c(hwnd);
    int32_t width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    Half(c, RECT{0, 0, width, height / 2}, true, d->held == 1);
    Half(c, RECT{0, height / 2, width, height}, false, d->held == 2);
}

void Report(HWND hwnd, int code, int pos) {
    Window* w = Find(hwnd);
    if (!w || !w->parent) return;
    SendMessageA(w->parent, WM_VSCROLL, MAKEWPARAM(WORD(code), WORD(pos)), LPARAM(hwnd));
}

void Step(HWND hwnd) {
    UpDownData* d = DataOf<UpDownData>(hwnd);
    d->pos = std::clamp(d->pos + (d->held == 1 ? -1 : 1), 0, kMaxPos);
    Report(hwnd, SB_THUMBPOSITION, d->pos);
}

} // namespace

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        AttachBuddy(hwnd);
        return 0;
    case WM_PAINT:
        PaintUpDown(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        RECT client;
        GetClientRect(hwnd, &client);
        UpDownData* d = DataOf<UpDownData>(hwnd);
        bool upper = GET_Y_LPARAM(lParam) < client.bottom / 2;
        d->held = upper ? 1 : 2;
        SetCapture(hwnd);
        Repaint(hwnd);
        SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
        Step(hwnd);
        return 0;
    }
    case WM_TIMER: {
        UpDownData* d = DataOf<UpDownData>(hwnd);
        if (!d->held || GetCapture() != hwnd) {
            KillTimer(hwnd, kRepeatTimer);
            return 0;
        }
        SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
        Step(hwnd);
        return 0;
    }
    case WM_LBUTTONUP: {
        UpDownData* d = DataOf<UpDownData>(hwnd);
        if (!d->held) return 0;
        d->held = 0;
        ReleaseCapture();
        KillTimer(hwnd, kRepeatTimer);
        Repaint(hwnd);
        Report(hwnd, SB_ENDSCROLL, DataOf<UpDownData>(hwnd)->pos);
        return 0;
    }
    case UDM_SETPOS: {
        UpDownData* d = DataOf<UpDownData>(hwnd);
        int before = d->pos;
        d->pos = std::clamp(int(short(LOWORD(lParam))), 0, kMaxPos);
        return before;
    }
    case UDM_GETPOS:
        return DataOf<UpDownData>(hwnd)->pos;
    case UDM_GETBUDDY:
        return LRESULT(DataOf<UpDownData>(hwnd)->buddy);
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

} // namespace pyxle::platform::user::dialog
