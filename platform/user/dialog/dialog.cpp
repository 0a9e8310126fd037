// Modal dialogs from templates: creation in dialog units, WM_INITDIALOG, the modal loop with
// its keyboard handling (Enter, Escape), EndDialog, the default dialog procedure.
#include "platform/kernel.h"
#include "platform/user/dialog/dialog_private.h"
#include "platform/user/dialog/font.h"
#include "platform/user/dialog/paint.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pyxle::platform::user::dialog {
namespace {

// Builds a dialog from its template, runs it until it ends and hands back its result.
// DialogBoxParamA finds the template; DialogBoxIndirectParamA registers the classes, creates the
// hidden window with its controls, sends WM_INITDIALOG, shows the dialog and pumps messages.
// EndDialog only sets a flag in DialogData, the state kept with the dialog's window, and the loop
// acts on it. Keys are split in two: TakeDialogKey takes Enter and Escape off the queue, while
// HandleDialogKey serves Tab and Alt with a letter or digit.
struct BuiltIn {
    const char* name;
    WNDPROC proc;
};

// Templates name their controls by these classes. An item of a class that is neither here nor
// registered by the program makes the whole dialog fail.
const BuiltIn kClasses[] = {
    {WC_DIALOG, DialogWindowProc}, {"Static", StaticProc},
    {"Button", ButtonProc},        {"Edit", EditProc},
    {"ScrollBar", ScrollBarProc},  {UPDOWN_CLASSA, UpDownProc},
    {kMenuBarClass, MenuBarProc},
};

const DLGTEMPLATEA* LoadTemplate(HINSTANCE instance, LPCSTR name) {
    HRSRC found = FindResourceA(instance, name, RT_DIALOG);
    if (!found) return nullptr;
    // The resource holds the structure itself, so a size or signature that differs means some
    // other layout and is refused.
    if (SizeofResource(instance, found) != sizeof(DLGTEMPLATEA)) return nullptr;
    auto* t = static_cast<const DLGTEMPLATEA*>(LockResource(LoadResource(instance, found)));
    if (!t || t->signature != DLGTEMPLATE_SIGNATURE || (t->itemCount && !t->items)) return nullptr;
    return t;
}

const MENUTEMPLATEA* LoadMenuTemplate(HINSTANCE instance, WORD id) {
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(id), RT_MENU);
    if (!found || SizeofResource(instance, found) != sizeof(MENUTEMPLATEA)) return nullptr;
    auto* m = static_cast<const MENUTEMPLATEA*>(LockResource(LoadResource(instance, found)));
    if (!m || m->signature != MENUTEMPLATE_SIGNATURE || (m->itemCount && !m->items)) return nullptr;
    return m;
}

// Four units make one average character width: at a width of 6, 40 units are 60 pixels. The
// division drops fractions, so 1 unit is 1 pixel.
int32_t UnitsX(int32_t units) {
    return units * font::DialogMetrics().averageWidth / 4;
}
// Eight units make one character height: at a height of 13, 40 units are 65 pixels.
int32_t UnitsY(int32_t units) {
    return units * font::DialogMetrics().height / 8;
}

// The dialog's visible, enabled controls with WS_TABSTOP, in the order of its children.
std::vector<HWND> TabStops(HWND dialog) {
    std::vector<HWND> stops;
    Window* d = Find(dialog);
    if (!d) return stops;
    for (HWND c : d->children) {
        Window* w = Find(c);
        // Looks at each control's own style bits and not at IsWindowVisible, so the list is also
        // right while the dialog itself is still hidden, as it is when the first stop is chosen.
        if (w && (w->style & WS_TABSTOP) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED))
            stops.push_back(c);
    }
    return stops;
}

HWND FirstTabStop(HWND dialog) {
    std::vector<HWND> stops = TabStops(dialog);
    return stops.empty() ? nullptr : stops.front();
}

HWND DefaultButton(HWND dialog) {
    Window* d = Find(dialog);
    if (!d) return nullptr;
    HWND focus = S().focus;
    // A push button with the focus takes Enter ahead of the template's default button. The
    // comparison admits BS_PUSHBUTTON and BS_DEFPUSHBUTTON, the two lowest types, and leaves out
    // check boxes and the like.
    if (Window* f = Find(focus); f && f->parent == dialog &&
                                 SameName(f->className.c_str(), "Button") &&
                                 (f->style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON)
        return focus;
    for (HWND c : d->children) {
        Window* w = Find(c);
        if (w && SameName(w->className.c_str(), "Button") &&
            (w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return c;
    }
    return nullptr;
}

// Enter and Escape, as the dialog manager takes them from the queue.
bool TakeDialogKey(HWND dialog, const MSG& msg) {
    if (msg.message != WM_KEYDOWN || !IsSelfOrDescendant(dialog, msg.hwnd)) return false;
    if (msg.wParam == VK_ESCAPE) {
        // Sent even when the dialog has no such control, with a null lParam. Nothing closes here:
        // the dialog procedure decides whether to call EndDialog.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     LPARAM(GetDlgItem(dialog, IDCANCEL)));
        return true;
    }
    if (msg.wParam == VK_RETURN) {
        HWND button = DefaultButton(dialog);
        // Without any default button, Enter still counts as IDOK.
        int id = button ? GetDlgCtrlID(button) : IDOK;
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(button));
        return true;
    }
    return false;
}

HWND CreateFromTemplate(HINSTANCE instance, const DLGTEMPLATEA& t, HWND owner, DLGPROC proc) {
    const MENUTEMPLATEA* menu = t.menuId ? LoadMenuTemplate(instance, t.menuId) : nullptr;
    // Added to the window's height and to the top of each control, so the menu bar pushes the
    // template's contents down rather than covering them.
    const int32_t menuHeight = menu ? MenuBarHeight() : 0;
    const int32_t width = UnitsX(t.cx), height = UnitsY(t.cy) + menuHeight;
    // Centred over the owner's part of the primary monitor (an owner over several monitors,
    // as a full-screen saver is, would have it straddle two), else on that monitor.
    RECT area = PrimaryMonitorRect();
    RECT ownerRect;
    if (owner && IsWindowVisible(owner) && GetWindowRect(TopLevelOf(owner), &ownerRect)) {
        RECT onPrimary;
        // An owner wholly off the primary monitor leaves no intersection, and its own rectangle is
        // used.
        area = IntersectRect(&onPrimary, &ownerRect, &area) ? onPrimary : ownerRect;
    }
    // In an area from 0 to 800 a 300 wide dialog starts at 250; one 1000 wide would start at -100
    // and is held at 0, so its left edge stays in reach.
    int32_t x = std::max<int32_t>(0, area.left + (area.right - area.left - width) / 2);
    int32_t y = std::max<int32_t>(0, area.top + (area.bottom - area.top - height) / 2);
    // Hidden whatever the template says, so that WM_INITDIALOG can fill the controls before
    // anything shows.
    DWORD style = (t.style & ~DWORD(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
    HWND dialog = CreateWindowExA(t.exStyle, WC_DIALOG, t.caption, style, x, y, width, height,
                                  owner, nullptr, instance, nullptr);
    if (!dialog) return nullptr;
    DialogData* data = DataOf<DialogData>(dialog);
    // Set once the window exists; until then DialogWindowProc finds no procedure and uses the
    // defaults.
    data->proc = proc;
    if (menu) data->menuBar = CreateMenuBar(dialog, menu);
    for (WORD i = 0; i < t.itemCount; i++) {
        const DLGITEMTEMPLATEA& item = t.items[i];
        if (!item.className) continue;
        DWORD itemStyle = item.style | WS_CHILD | WS_VISIBLE;
        int32_t edge = EdgeWidth(item.className, itemStyle, item.exStyle);
        int32_t left = UnitsX(item.x), top = UnitsY(item.y) + menuHeight;
        // The far edges are converted from the sums, not from the sizes, so that controls touching
        // in units also touch in pixels. At a width of 6, an item at 1 of size 1 spans pixels 1 to
        // 3 and its neighbour at 2 starts at 3; converting the size alone would end it at 2.
        int32_t right = UnitsX(item.x + item.cx), bottom = UnitsY(item.y + item.cy) + menuHeight;
        HWND control =
            CreateWindowExA(item.exStyle, item.className, item.text, itemStyle, left + edge,
                            top + edge, right - left - 2 * edge, bottom - top - 2 * edge, dialog,
                            reinterpret_cast<HMENU>(uintptr_t(item.id)), instance, nullptr);
        if (!control) {
            DestroyWindow(dialog);
            return nullptr;
        }
    }
    return dialog;
}

} // namespace

bool RegisterBuiltInClasses() {
    for (const BuiltIn& c : kClasses) {
        // Classes already registered are left alone, so this can run before each dialog.
        if (FindClass(c.name)) continue;
        WNDCLASSA wc{};
        wc.lpfnWndProc = c.proc;
        wc.lpszClassName = c.name;
        if (!RegisterClassA(&wc)) return false;
    }
    return true;
}

bool IsDialog(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && IsTopLevel(*w) && SameName(w->className.c_str(), WC_DIALOG);
}

HWND DialogOf(HWND hwnd) {
    HWND top = TopLevelOf(hwnd);
    return IsDialog(top) ? top : nullptr;
}

void Notify(HWND control, WORD code) {
    Window* w = Find(control);
    if (!w || !w->parent) return;
    SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(WORD(w->id), code), LPARAM(control));
}

void MoveFocus(HWND dialog, bool forward) {
    std::vector<HWND> stops = TabStops(dialog);
    if (stops.empty()) return;
    auto at = std::find(stops.begin(), stops.end(), S().focus);
    // When the focus is on no stop, the start is chosen so that the step below lands on the first
    // stop going forward and on the last going back.
    size_t i = at == stops.end() ? (forward ? stops.size() - 1 : 0) : size_t(at - stops.begin());
    // The size is added before 1 is taken away because size_t cannot go below zero: of three
    // stops, back from 0 gives (0 + 2) % 3 = 2.
    i = forward ? (i + 1) % stops.size() : (i + stops.size() - 1) % stops.size();
    FocusControl(stops[i]);
}

void FocusControl(HWND control) {
    SetFocus(control);
    // A text reached by the keyboard is selected whole.
    if (Window* w = Find(control); w && SameName(w->className.c_str(), "Edit"))
        SendMessageA(control, EM_SETSEL, 0, -1);
}

// True means the key is used up; on false the caller goes on to treat it as its own.
bool HandleDialogKey(HWND hwnd, UINT vk) {
    HWND dialog = DialogOf(hwnd);
    if (!dialog) return false;
    bool alt = GetKeyState(VK_MENU) < 0;
    if (vk == VK_TAB && !alt) {
        MoveFocus(dialog, GetKeyState(VK_SHIFT) >= 0);
        return true;
    }
    if (alt && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) {
        // Letters go out in lower case ('A', 65, becomes 97) and digits unchanged. DefDlgProcA
        // passes the character on to the menu bar.
        SendMessageA(dialog, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(vk >= 'A' ? vk + 32 : vk));
        return true;
    }
    return false;
}

void Repaint(HWND hwnd) {
    // Paints at once instead of queueing, so callers must change their state before they call.
    if (IsWindowVisible(hwnd)) SendMessageA(hwnd, WM_PAINT, 0, 0);
}

void PaintTree(HWND hwnd) {
    if (!IsWindowVisible(hwnd)) return;
    SendMessageA(hwnd, WM_PAINT, 0, 0);
    Window* w = Find(hwnd);
    if (!w) return;
    // A copy, since a paint handler may add or remove children during the loop. The parent has
    // been painted first, so its background lies beneath them.
    std::vector<HWND> children = w->children;
    for (HWND c : children) PaintTree(c);
}

int32_t EdgeWidth(const char* className, DWORD style, DWORD exStyle) {
    int32_t edge = 0;
    if (exStyle & WS_EX_CLIENTEDGE) edge += 2;
    if (exStyle & WS_EX_STATICEDGE) edge += 1;
    if (className && SameName(className, "Static") && (style & SS_SUNKEN)) edge += 1;
    // A plain border counts only where no other edge does. Client and static edges add up instead,
    // to 3.
    if (edge == 0 && (style & WS_BORDER)) edge = 2; // bordered controls look sunken
    return edge;
}

RECT OuterRect(HWND control) {
    Window* w = Find(control);
    if (!w) return RECT{0, 0, 0, 0};
    int32_t e = EdgeWidth(w->className.c_str(), w->style, w->exStyle);
    return RECT{w->rect.left - e, w->rect.top - e, w->rect.right + e, w->rect.bottom + e};
}

// The dialog's face, and the edges of its controls, which lie outside them.
void PaintDialog(HWND dialog) {
    Window* d = Find(dialog);
    if (!d) return;
    paint::Canvas c(dialog);
    RECT whole{0, 0, d->rect.right - d->rect.left, d->rect.bottom - d->rect.top};
    c.Fill(whole, paint::kFace);
    // A screen lock's dialog has no window manager to frame it.
    if (d->lock && (d->style & DS_MODALFRAME)) c.Raised(whole);
    for (HWND child : d->children) {
        Window* w = Find(child);
        if (!w || !(w->style & WS_VISIBLE)) continue;
        RECT r = OuterRect(child);
        // A width of 2 without either extended style means that the plain border made the edge. A
        // sunken static with WS_BORDER has a width of 1 and gets the static edge alone.
        bool clientEdge = (w->exStyle & WS_EX_CLIENTEDGE) ||
                          (!(w->exStyle & WS_EX_STATICEDGE) && (w->style & WS_BORDER) &&
                           EdgeWidth(w->className.c_str(), w->style, w->exStyle) == 2);
        bool staticEdge = (w->exStyle & WS_EX_STATICEDGE) ||
                          (SameName(w->className.c_str(), "Static") && (w->style & SS_SUNKEN));
        if (staticEdge) {
            c.Frame(r, paint::kShadow, paint::kWhite);
            // The static edge is the outer one; the client edge goes inside it, which matches the
            // sum in EdgeWidth.
            r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        }
        if (clientEdge) c.Sunken(r);
    }
}

LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogData* d = DataOf<DialogData>(hwnd);
    if (d && d->proc) {
        BOOL handled = d->proc(hwnd, message, wParam, lParam);
        // The procedure may have destroyed the dialog, and its data must not be touched after
        // that.
        if (!Find(hwnd)) return 0;
        if (message == WM_INITDIALOG) return handled;
        // WM_PAINT goes on to the default even when handled, because PaintDialog draws the face
        // and the controls' edges.
        if (handled && message != WM_PAINT) return handled;
    }
    return DefDlgProcA(hwnd, message, wParam, lParam);
}

} // namespace pyxle::platform::user::dialog

using namespace pyxle::platform::user;
using namespace pyxle::platform::user::dialog;

LRESULT DefDlgProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        PaintDialog(hwnd);
        return 0;
    case WM_ACTIVATE:
        // The control that had the focus gets it back when the dialog is active again.
        if (IsDialog(hwnd)) {
            DialogData* d = DataOf<DialogData>(hwnd);
            HWND focus = S().focus;
            if (LOWORD(wParam) == WA_INACTIVE) {
                // Only a focus inside this dialog is kept, so another window's control is never
                // restored here.
                if (focus && focus != hwnd && IsSelfOrDescendant(hwnd, focus)) d->lastFocus = focus;
            } else if (Find(d->lastFocus) && IsSelfOrDescendant(hwnd, d->lastFocus)) {
                SetFocus(d->lastFocus);
            }
        }
        return 0;
    case WM_CLOSE:
        // The same command as Escape sends. The window stays until the dialog procedure ends it.
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     LPARAM(GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    case WM_KEYDOWN:
        HandleDialogKey(hwnd, UINT(wParam));
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are for the system's own use and are masked off
        // before comparing.
        if ((wParam & 0xFFF0) == SC_KEYMENU) {
            if (IsDialog(hwnd))
                if (HWND bar = DataOf<DialogData>(hwnd)->menuBar)
                    OpenMenuByMnemonic(bar, char(lParam));
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                        LPARAM initParam) {
    if (!instance) instance = GetModuleHandleA(nullptr);
    const DLGTEMPLATEA* t = LoadTemplate(instance, templateName);
    // Failure gives -1, so a dialog that ends with -1 looks the same to the caller.
    if (!t) return -1;
    return DialogBoxIndirectParamA(instance, t, owner, proc, initParam);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DLGTEMPLATEA* t, HWND owner, DLGPROC proc,
                                LPARAM initParam) {
    if (!instance) instance = GetModuleHandleA(nullptr);
    if (!t || t->signature != DLGTEMPLATE_SIGNATURE || (t->itemCount && !t->items) ||
        !RegisterBuiltInClasses())
        return -1;
    if (owner == GetDesktopWindow() || !Find(owner)) owner = nullptr;
    // Disabling a child alone would leave the rest of its window open to input, so the whole
    // top-level window is the owner.
    if (owner) owner = TopLevelOf(owner);
    HWND dialog = CreateFromTemplate(instance, *t, owner, proc);
    if (!dialog) return -1;

    HWND first = FirstTabStop(dialog);
    // Called directly, while the dialog is still hidden and the owner still enabled. FALSE means
    // the procedure has placed the focus itself; without a procedure the first stop gets it.
    BOOL setFocus = proc ? proc(dialog, WM_INITDIALOG, WPARAM(first), initParam) : TRUE;
    DialogData* d = IsDialog(dialog) ? DataOf<DialogData>(dialog) : nullptr;
    bool ownerDisabled = false;
    // A dialog ended or destroyed during WM_INITDIALOG is never shown: the loop below stops on its
    // first pass.
    if (d && !d->ended) {
        // An owner that was already disabled is left so afterwards, since whoever disabled it has
        // to enable it.
        if (owner && IsWindowEnabled(owner)) {
            // A dialog below keeps the control that had its focus, for when it is back.
            if (HWND focus = S().focus;
                IsDialog(owner) && focus && focus != owner && IsSelfOrDescendant(owner, focus))
                DataOf<DialogData>(owner)->lastFocus = focus;
            EnableWindow(owner, FALSE);
            ownerDisabled = true;
        }
        // Painted before it shows, so that it appears whole; what the focus changes next
        // paints itself again.
        if (Window* w = Find(dialog)) {
            // PaintTree skips hidden windows, so the bit is set just for the painting. It is
            // cleared again so that ShowWindow finds a hidden window to show.
            w->style |= WS_VISIBLE;
            PaintTree(dialog);
            if ((w = Find(dialog))) w->style &= ~DWORD(WS_VISIBLE);
        }
        if (Find(dialog)) ShowWindow(dialog, SW_SHOW);
        // The first tab stop, unless WM_INITDIALOG gave the focus to a control itself.
        HWND focus = S().focus;
        if (setFocus && Find(first) &&
            (!focus || focus == dialog || !IsSelfOrDescendant(dialog, focus)))
            FocusControl(first);
    }
    for (;;) {
        // Fetched anew on each pass, as any message may have ended or destroyed the dialog.
        d = IsDialog(dialog) ? DataOf<DialogData>(dialog) : nullptr;
        if (!d || d->ended) break;
        MSG msg;
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(int(msg.wParam)); // for the loop outside
            break;
        }
        if (got == -1) break; // nothing can ever arrive
        if (TakeDialogKey(dialog, msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Read before DestroyWindow, because the data belongs to the window. A dialog destroyed or cut
    // short by a quit message gives -1.
    INT_PTR result = d && d->ended ? d->result : -1;
    // Enabled before the dialog goes, so that the owner can become active in its place.
    if (ownerDisabled && Find(owner)) EnableWindow(owner, TRUE);
    if (Find(dialog)) DestroyWindow(dialog);
    return result;
}

// TRUE means that the message has been handled or dispatched, and the caller must not dispatch it
// again.
BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
    if (!msg || !IsDialog(dialog) || !IsSelfOrDescendant(dialog, msg->hwnd)) return FALSE;
    if (TakeDialogKey(dialog, *msg)) return TRUE;
    // With Alt held, keys arrive as WM_SYSKEYDOWN, so both messages are needed for menu letters.
    bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    if (key && HandleDialogKey(msg->hwnd, UINT(msg->wParam))) return TRUE;
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    if (!IsDialog(dialog)) return FALSE;
    DialogData* d = DataOf<DialogData>(dialog);
    // Only marks the dialog. The window lives on until the modal loop next looks, so a handler can
    // still use its controls after this call.
    d->ended = true;
    d->result = result;
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
    Window* d = Find(dialog);
    if (!d) return nullptr;
    // Searches direct children only; where ids repeat, the first in order wins.
    for (HWND c : d->children)
        if (Window* w = Find(c); w && w->id == id) return c;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    Window* w = Find(hwnd);
    // A window without a parent has no control id and gives 0.
    return w && w->parent ? int(w->id) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    return SendMessageA(item, WM_SETTEXT, 0, LPARAM(text)) ? TRUE : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // A missing control still leaves the caller with an empty, terminated string.
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    return UINT(SendMessageA(item, WM_GETTEXT, WPARAM(size), LPARAM(buffer)));
}
