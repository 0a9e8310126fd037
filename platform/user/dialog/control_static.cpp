// Static controls: texts (left, centred, right; wrapped at blanks), black rectangles, etched
// frames and icons. A static with WS_EX_TRANSPARENT draws nothing: what lies behind shows.
// Clicks pass through statics to what lies behind them.
#include "platform/user/dialog/dialog_private.h"
#include "platform/user/dialog/icon.h"
#include "platform/user/dialog/paint.h"

namespace pyxle::platform::user::dialog {
namespace {

void PaintStatic(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w || (w->exStyle & WS_EX_TRANSPARENT)) return;
    paint::Canvas c(hwnd);
    RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    DWORD type = w->style & SS_TYPEMASK;
    switch (type) {
    case SS_BLACKRECT:
        c.Fill(r, paint::kBlack);
        return;
    case SS_ETCHEDFRAME:
        c.Etched(r);
        return;
    case SS_ICON: {
        IconPixels icon;
        if (!LoadIconPixels(w->instance, w->text.c_str(), &icon)) return;
        for (int32_t y = 0; y < icon.height; y++)
            for (int32_t x = 0; x < icon.width; x++)
                if (int16_t p = icon.pixels[size_t(y) * size_t(icon.width) + size_t(x)]; p >= 0)
                    c.Pixel(x, y, uint8_t(p));
        return;
    }
    default:
        c.Fill(r, paint::kFace);
        c.TextIn(r, w->text,
                 type == SS_CENTER  ? 1
                 : type == SS_RIGHT ? 2
                                    : 0,
                 true, (w->style & WS_DISABLED) ? paint::kShadow : paint::kBlack);
        return;
    }
}

} // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        Window* w = Find(hwnd);
        if (w) w->mouseThrough = true; // statics take no clicks: the dialog does
        IconPixels icon;
        if (w && (w->style & SS_TYPEMASK) == SS_ICON &&
            LoadIconPixels(w->instance, w->text.c_str(), &icon))
            MoveWindow(hwnd, w->rect.left, w->rect.top, icon.width, icon.height, FALSE);
        return 0;
    }
    case WM_PAINT:
        PaintStatic(hwnd);
        return 0;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        Repaint(hwnd);
        return r;
    }
    case WM_ENABLE:
        Repaint(hwnd);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

} // namespace pyxle::platform::user::dialog
