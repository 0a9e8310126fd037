// The menu bar of a dialog, a child window along its top, and its pop-ups. A pop-up opens on
// a click on its title or on Alt and the title's underlined letter, is drawn over the dialog
// (what it covers is put back when it closes) and runs its own loop until an item is chosen
// (by click, Enter or the item's letter; WM_COMMAND with the item's id is posted to the
// dialog) or the menu is left (Escape, Alt, a click elsewhere).
#include "platform/user/dialog/dialog_private.h"
#include "platform/user/dialog/font.h"
#include "platform/user/dialog/paint.h"

#include <algorithm>
#include <cctype>

namespace pyxle::platform::user::dialog {
namespace {

// Shows a dialog's menu bar and runs its pop-ups modally. A click on the bar or a mnemonic leads
// to Open, which calls Track; Track builds a Popup, pumps messages until a choice or a dismissal,
// and returns an id that Open posts to the dialog. The bar's window data holds the template and
// the index of the open title, which PaintBar reads to frame it. The pop-up has no window of its
// own, so its mouse input comes through the dialog's windows.
constexpr int32_t kTitlePad = 6;
constexpr int32_t kItemPad = 3;

struct MenuBarData {
    // Borrowed, not copied: the template must outlive the bar.
    const MENUTEMPLATEA* menu = nullptr;
    int open = -1; // the pop-up being shown
};

int32_t TitleWidth(const MENUITEMTEMPLATEA& item) {
    std::string plain = paint::StripMnemonic(item.text ? item.text : "", nullptr);
    return font::TextWidth(plain.data(), plain.size()) + 2 * kTitlePad;
}

RECT TitleRect(const MENUTEMPLATEA& menu, int index) {
    int32_t x = 0;
    for (int i = 0; i < index; i++) x += TitleWidth(menu.items[i]);
    // Titles lie side by side: widths of 30 and 40 put the second at 30 to 70. The last pixel row
    // is left to the bar's shadow line.
    return RECT{x, 0, x + TitleWidth(menu.items[index]), MenuBarHeight() - 1};
}

char Mnemonic(const char* text) {
    int at = -1;
    std::string plain = paint::StripMnemonic(text ? text : "", &at);
    return at >= 0 ? char(std::tolower(static_cast<unsigned char>(plain[size_t(at)]))) : 0;
}

void PaintBar(HWND hwnd) {
    Window* w = Find(hwnd);
    MenuBarData* d = DataOf<MenuBarData>(hwnd);
    if (!w || !d->menu) return;
    paint::Canvas c(hwnd);
    int32_t width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    c.Fill(RECT{0, 0, width, height}, paint::kFace);
    c.Fill(RECT{0, height - 1, width, height}, paint::kShadow);
    for (int i = 0; i < d->menu->itemCount; i++) {
        RECT r = TitleRect(*d->menu, i);
        if (i == d->open) c.Frame(r, paint::kShadow, paint::kWhite);
        c.TextIn(RECT{r.left + kTitlePad, r.top, r.right, r.bottom}, d->menu->items[i].text, 0,
                 false, paint::kBlack, true);
    }
}

// A pop-up drawn over the dialog's pixels, which it keeps to put them back.
class Popup {
public:
    // Measures the widest item and saves the covered pixels, so it has to run before the first
    // Paint. The 40 extra pixels hold 3 of edge on each side, the 16 before the text and 18 after
    // the widest one; the 6 in height are the edges above and below.
    Popup(HWND dialog, const MENUITEMTEMPLATEA& title, const RECT& titleRect)
        : dialog_(dialog), title_(title) {
        int32_t width = 0;
        for (WORD i = 0; i < title.childCount; i++) {
            std::string plain = paint::StripMnemonic(title.children[i].text, nullptr);
            width = std::max(width, font::TextWidth(plain.data(), plain.size()));
        }
        lineHeight_ = font::DialogMetrics().height + 2 * kItemPad;
        rect_ = RECT{titleRect.left, MenuBarHeight(), titleRect.left + width + 40,
                     MenuBarHeight() + lineHeight_ * title.childCount + 6};
        DrawTarget t;
        if (GetWindowDrawTarget(dialog, &t)) {
            RECT r = Clipped(t);
            for (int32_t y = r.top; y < r.bottom; y++)
                saved_.insert(saved_.end(), t.pixels + size_t(y) * size_t(t.pitch) + r.left,
                              t.pixels + size_t(y) * size_t(t.pitch) + r.right);
        }
    }
    ~Popup() {
        DrawTarget t;
        if (!GetWindowDrawTarget(dialog_, &t)) return;
        RECT r = Clipped(t);
        size_t at = 0;
        // Rows come back in the order they were saved, packed without pitch gaps; when nothing was
        // saved, the loop does not run.
        for (int32_t y = r.top; y < r.bottom && at < saved_.size(); y++) {
            std::copy_n(saved_.data() + at, r.right - r.left,
                        t.pixels + size_t(y) * size_t(t.pitch) + r.left);
            at += size_t(r.right - r.left);
        }
        SurfacePixelsChanged(t.topLevel, r);
    }

    int ItemAt(int32_t x, int32_t y) const {
        if (x < rect_.left || x >= rect_.right || y < rect_.top + 3 || y >= rect_.bottom - 3)
            return -1;
        // With a line height of 19 and a top of 19, y = 45 gives (45 - 19 - 3) / 19 = 1, the
        // second item.
        int i = (y - rect_.top - 3) / lineHeight_;
        return i < title_.childCount ? i : -1;
    }
    bool Contains(int32_t x, int32_t y) const {
        return x >= rect_.left && x < rect_.right && y >= rect_.top && y < rect_.bottom;
    }
    void Paint(int highlight) const {
        paint::Canvas c(dialog_);
        c.Fill(rect_, paint::kFace);
        c.Raised(rect_);
        for (WORD i = 0; i < title_.childCount; i++) {
            RECT r{rect_.left + 3, rect_.top + 3 + lineHeight_ * i, rect_.right - 3,
                   rect_.top + 3 + lineHeight_ * (i + 1)};
            bool lit = int(i) == highlight;
            if (lit) c.Fill(r, paint::kNavy);
            c.TextIn(RECT{r.left + 16, r.top, r.right, r.bottom}, title_.children[i].text, 0, false,
                     lit ? paint::kWhite : paint::kBlack, true);
        }
    }

private:
    RECT Clipped(const DrawTarget& t) const {
        return RECT{std::max<int32_t>(rect_.left, 0), std::max<int32_t>(rect_.top, 0),
                    std::min(rect_.right, t.surfaceWidth), std::min(rect_.bottom, t.surfaceHeight)};
    }

    HWND dialog_;
    const MENUITEMTEMPLATEA& title_;
    RECT rect_{};
    int32_t lineHeight_ = 0;
    std::vector<uint8_t> saved_;
};

// The point of a mouse message in the dialog's client coordinates.
POINT InDialog(HWND dialog, const MSG& msg) {
    // Mouse positions are relative to the window that got the message: (5, 5) in a control whose
    // origin is (50, 80) from the dialog's becomes (55, 85).
    POINT from = SurfaceOrigin(msg.hwnd), to = SurfaceOrigin(dialog);
    return POINT{GET_X_LPARAM(msg.lParam) + from.x - to.x,
                 GET_Y_LPARAM(msg.lParam) + from.y - to.y};
}

// Runs the pop-up; answers the chosen item's id, 0 for none.
WORD Track(HWND bar, int index, bool byKeyboard) {
    MenuBarData* d = DataOf<MenuBarData>(bar);
    HWND dialog = GetParent(bar);
    const MENUITEMTEMPLATEA& title = d->menu->items[index];
    // A title without items acts as a command itself: its id is returned and no pop-up opens.
    if (!title.children || title.childCount == 0) return title.id;
    d->open = index;
    Repaint(bar);
    WORD chosen = 0;
    {
        // Lives in its own block so that its destructor has run before the bar is repainted and
        // before Open posts the command.
        Popup popup(dialog, title, TitleRect(*d->menu, index));
        int highlight = byKeyboard ? 0 : -1;
        popup.Paint(highlight);
        bool done = false;
        // A dispatched message can destroy the dialog, so it is looked up again on each turn.
        while (!done && Find(dialog)) {
            MSG msg;
            BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            if (got == 0) {
                // This loop has consumed WM_QUIT, so it is posted again for the loop outside.
                PostQuitMessage(int(msg.wParam));
                break;
            }
            if (got == -1) break;
            bool ours = IsSelfOrDescendant(dialog, msg.hwnd);
            int lit = highlight;
            if (ours && msg.message == WM_MOUSEMOVE) {
                POINT p = InDialog(dialog, msg);
                lit = popup.ItemAt(p.x, p.y);
            } else if (ours && msg.message == WM_LBUTTONDOWN) {
                POINT p = InDialog(dialog, msg);
                // A press outside closes the menu and is not passed on; a press on an item waits
                // for the release.
                if (!popup.Contains(p.x, p.y)) done = true;
            } else if (ours && msg.message == WM_LBUTTONUP) {
                POINT p = InDialog(dialog, msg);
                int item = popup.ItemAt(p.x, p.y);
                // A release off the items, such as the one that ends the opening click on the
                // title, leaves the pop-up open.
                if (item >= 0) {
                    chosen = title.children[item].id;
                    done = true;
                }
            } else if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
                UINT vk = UINT(msg.wParam);
                if (vk == VK_ESCAPE || vk == VK_MENU) {
                    done = true;
                } else if (vk == VK_DOWN) {
                    lit = (highlight + 1) % title.childCount;
                } else if (vk == VK_UP) {
                    // Adding childCount keeps the remainder from going negative: from 0 of 3
                    // items, (0 + 3 - 1) % 3 = 2, the last.
                    lit = (highlight + title.childCount - 1) % title.childCount;
                } else if (vk == VK_RETURN && highlight >= 0) {
                    chosen = title.children[highlight].id;
                    done = true;
                } else {
                    // Letter keys arrive as upper-case codes, hence the tolower. The loop doesn't
                    // stop at a match, so the last of several items with the same letter wins.
                    for (WORD i = 0; i < title.childCount; i++)
                        if (Mnemonic(title.children[i].text) == char(std::tolower(int(vk)))) {
                            chosen = title.children[i].id;
                            done = true;
                        }
                }
            } else if (msg.message == WM_KEYUP || msg.message == WM_CHAR ||
                       msg.message == WM_SYSKEYUP ||
                       (ours && msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)) {
                // Taken by the menu.
            } else {
                // Whatever the menu doesn't take still reaches its window, so painting and timers
                // go on while it is open.
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if (!done && lit != highlight) {
                highlight = lit;
                popup.Paint(highlight);
            }
        }
    }
    // The bar may have gone during the loop, so its data is fetched again instead of using d.
    if (Find(bar)) {
        DataOf<MenuBarData>(bar)->open = -1;
        Repaint(bar);
    }
    return chosen;
}

void Open(HWND bar, int index, bool byKeyboard) {
    HWND dialog = GetParent(bar);
    WORD id = Track(bar, index, byKeyboard);
    // Posted, so the dialog handles the command after the menu has closed and unwound. An id of 0
    // counts as no choice.
    if (id && Find(dialog)) PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

} // namespace

int32_t MenuBarHeight() {
    return font::DialogMetrics().height + 6;
}

HWND CreateMenuBar(HWND dialog, const MENUTEMPLATEA* menu) {
    RECT client;
    GetClientRect(dialog, &client);
    HWND bar = CreateWindowExA(0, kMenuBarClass, "", WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                               MenuBarHeight(), dialog, nullptr, nullptr, nullptr);
    // Set only after creation, so the bar's procedure has to cope with a null menu until then.
    if (bar) DataOf<MenuBarData>(bar)->menu = menu;
    return bar;
}

// Returns only after the pop-up has closed, and true even if no item was chosen. The first title
// with the letter wins.
bool OpenMenuByMnemonic(HWND bar, char letter) {
    MenuBarData* d = DataOf<MenuBarData>(bar);
    if (!d || !d->menu) return false;
    for (int i = 0; i < d->menu->itemCount; i++) {
        if (Mnemonic(d->menu->items[i].text) == letter) {
            Open(bar, i, true);
            return true;
        }
    }
    return false;
}

LRESULT CALLBACK MenuBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        PaintBar(hwnd);
        return 0;
    case WM_LBUTTONDOWN: {
        MenuBarData* d = DataOf<MenuBarData>(hwnd);
        if (!d->menu) return 0;
        int32_t x = GET_X_LPARAM(lParam);
        for (int i = 0; i < d->menu->itemCount; i++) {
            RECT r = TitleRect(*d->menu, i);
            if (x >= r.left && x < r.right) {
                Open(hwnd, i, false);
                return 0;
            }
        }
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

} // namespace pyxle::platform::user::dialog
