// Push buttons (default button, focus, pressed while the mouse holds them, a click on release
// or on the space bar) and group boxes, which only draw their frame and title.
#include "platform/user/dialog/dialog_private.h"
#include "platform/user/dialog/font.h"
#include "platform/user/dialog/paint.h"

namespace pyxle::platform::user::dialog {
namespace {

// Draws and runs push buttons and group boxes through one window procedure, which tells them apart
// by the style's type bits. A mouse press takes focus and capture and sets both flags; moves then
// switch the pressed look as the pointer crosses the edge, and a release inside sends BN_CLICKED.
// Painting reads the same flags along with the window's style, text and focus, so state changes
// are followed by a repaint.
struct ButtonData {
    bool tracking = false;
    bool pressed = false;
};

bool IsGroupBox(const Window& w) {
    return (w.style & BS_TYPEMASK) == BS_GROUPBOX;
}

void PaintGroupBox(HWND hwnd, const Window& w) {
    paint::Canvas c(hwnd);
    int32_t width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
    int32_t line = font::DialogMetrics().height;
    // The frame's top edge runs through the middle of the title line: with a line height of 13 it
    // lies at y 6.
    c.Etched(RECT{0, line / 2, width, height});
    int mnemonic = -1;
    std::string title = paint::StripMnemonic(w.text, &mnemonic);
    if (title.empty()) return;
    int32_t textWidth = font::TextWidth(title.data(), title.size());
    // Blanks the frame behind the title, with 2 pixels to spare on its left, so the edge does not
    // strike through the letters.
    c.Fill(RECT{6, 0, 6 + textWidth + 4, line}, paint::kFace);
    c.TextIn(RECT{8, 0, 8 + textWidth + 1, line}, w.text, 0, false, paint::kBlack);
}

void PaintButton(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return;
    if (IsGroupBox(*w)) return PaintGroupBox(hwnd, *w);
    ButtonData* d = DataOf<ButtonData>(hwnd);
    paint::Canvas c(hwnd);
    RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    c.Fill(r, paint::kFace);
    bool focused = S().focus == hwnd;
    if ((w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON || focused) {
        c.Frame(r, paint::kBlack, paint::kBlack);
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    int32_t shift = 0;
    if (d->pressed) {
        c.Frame(r, paint::kShadow, paint::kShadow);
        shift = 1;
    } else {
        c.Raised(r);
    }
    // Shifting both edges keeps the size, so the caption moves one pixel right and down: left 3,
    // right 72 become 4 and 73.
    RECT text{r.left + 2 + shift, r.top + 2 + shift, r.right - 2 + shift, r.bottom - 2 + shift};
    c.TextIn(text, w->text, 1, false, (w->style & WS_DISABLED) ? paint::kShadow : paint::kBlack,
             true);
    if (focused) c.Dotted(RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3});
}

// Under capture the pointer may lie left of or above the button, so coordinates are signed and can
// be negative. The right and bottom edges are outside.
bool Inside(HWND hwnd, LPARAM lParam) {
    RECT r;
    GetClientRect(hwnd, &r);
    int32_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    return x >= 0 && y >= 0 && x < r.right && y < r.bottom;
}

} // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (w && IsGroupBox(*w) && message == WM_CREATE) {
        w->mouseThrough = true; // the mouse reaches the controls inside
        w->style &= ~DWORD(WS_TABSTOP);
    }
    if (w && IsGroupBox(*w) && message != WM_PAINT && message != WM_SETTEXT)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        PaintButton(hwnd);
        return 0;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        Repaint(hwnd);
        return r;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        Repaint(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        ButtonData* d = DataOf<ButtonData>(hwnd);
        SetFocus(hwnd);
        // Changing focus runs other handlers, which may destroy this button.
        if (!Find(hwnd)) return 0;
        SetCapture(hwnd);
        d->tracking = d->pressed = true;
        Repaint(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE: {
        ButtonData* d = DataOf<ButtonData>(hwnd);
        if (!d->tracking) return 0;
        bool inside = Inside(hwnd, lParam);
        // Tracking stays on outside, so dragging back in presses the button again.
        if (inside != d->pressed) {
            d->pressed = inside;
            Repaint(hwnd);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        ButtonData* d = DataOf<ButtonData>(hwnd);
        if (!d->tracking) return 0;
        ReleaseCapture();
        bool click = Inside(hwnd, lParam);
        d->tracking = d->pressed = false;
        Repaint(hwnd);
        // Notified last, with the state already reset, since the parent's handler may destroy the
        // button.
        if (click) Notify(hwnd, BN_CLICKED);
        return 0;
    }
    case WM_KEYDOWN:
        if (HandleDialogKey(hwnd, UINT(wParam))) return 0;
        if (wParam == VK_SPACE) Notify(hwnd, BN_CLICKED);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

} // namespace pyxle::platform::user::dialog
