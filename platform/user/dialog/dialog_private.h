// The dialog manager's state shared by its files: the built-in classes, what a dialog keeps,
// notifications, keyboard navigation and painting of a dialog's windows.
#pragma once

#include "platform/user.h"
#include "platform/user/user_private.h"

#include <memory>

namespace pyxle::platform::user::dialog {

constexpr const char* kMenuBarClass = "#32768";

// Registers the classes of the dialog manager where they are missing (a reset forgets them).
bool RegisterBuiltInClasses();

LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK MenuBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DialogWindowProc(HWND, UINT, WPARAM, LPARAM);

struct DialogData {
    DLGPROC proc = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    HWND menuBar = nullptr;
    HWND lastFocus = nullptr; // the control that had the focus when the dialog lost it
};

// A built-in class's state for the window, made on first use; null for other windows.
template <class T> T* DataOf(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    if (!w->classData) w->classData = std::make_shared<T>();
    return static_cast<T*>(w->classData.get());
}

// The dialog the window lies in (the top-level window of a dialog class), else null.
HWND DialogOf(HWND hwnd);
bool IsDialog(HWND hwnd);

// WM_COMMAND with the control's id and the notification code to its parent.
void Notify(HWND control, WORD code);
// Keys that every window of a dialog leaves to the dialog: Tab and Shift+Tab move the focus,
// Alt and a letter open a menu. True when the key was taken.
bool HandleDialogKey(HWND hwnd, UINT virtualKey);
// The focus to the next (or previous) visible, enabled control with WS_TABSTOP.
void MoveFocus(HWND dialog, bool forward);
// The focus to the control as the keyboard gives it: an edit's text is selected whole.
void FocusControl(HWND control);

// Paints the window now (WM_PAINT is sent, not queued), and its children after it.
void PaintTree(HWND hwnd);
void Repaint(HWND hwnd);

// Width of the edge the parent draws around a control with these styles.
int32_t EdgeWidth(const char* className, DWORD style, DWORD exStyle);
// The control's rectangle in its parent's client coordinates, with its edge.
RECT OuterRect(HWND control);

// Menus (menu.cpp)
int32_t MenuBarHeight();
HWND CreateMenuBar(HWND dialog, const MENUTEMPLATEA* menu);
// Opens the pop-up whose title has this mnemonic letter (lower case); false if none has.
bool OpenMenuByMnemonic(HWND menuBar, char letter);

} // namespace pyxle::platform::user::dialog
