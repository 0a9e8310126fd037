// The password prompt: a small modal box over the saver window with the user's name, a masked
// edit and a message line. It holds keyboard and mouse while it shows, so typing reaches it
// without a click. After a wrong password, the next one is taken only once kRetryDelayMs has
// passed since; Enter before then checks it at that moment. The text is copied out of the
// edit only for the check and wiped at once, in the edit and in the copy.
#include "platform/kernel.h"
#include "platform/scrnsave/password.h"
#include "platform/user/native_window.h"

#include <string.h>

namespace pyxle::platform::scrnsave {
namespace {

constexpr int kUserLine = 100;
constexpr int kPasswordEdit = 101;
constexpr int kMessageLine = 102;
constexpr UINT_PTR kRetryTimer = 1;
constexpr size_t kMaxPassword = 256;

constexpr char kPromptTitle[] = "Screen Saver Password";
constexpr char kWrongText[] = "The password was wrong. Try again.";
constexpr char kWaitText[] = "Checking in a moment...";
constexpr char kNoInputText[] = "Another program holds the keyboard: not locked yet.";
constexpr char kNoUserText[] = "This account has no name in the user database.";

// The prompt is a window of the lock's own kind, which no window manager frames: it draws its
// frame itself and shows its title as its first line.
const DLGITEMTEMPLATEA kPromptItems[] = {
    {"Static", kPromptTitle, SS_LEFT, 0, 8, 6, 196, 9, 0xFFFF},
    {"Static", "", SS_LEFT, 0, 8, 20, 196, 9, kUserLine},
    {"Static", "Password:", SS_LEFT, 0, 8, 36, 40, 9, 0xFFFF},
    {"Edit", "", ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 50, 34, 154, 13,
     kPasswordEdit},
    {"Static", "", SS_LEFT, 0, 8, 54, 196, 9, kMessageLine},
    {"Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 84, 70, 56, 15, IDOK},
    {"Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 148, 70, 56, 15, IDCANCEL},
};

const DLGTEMPLATEA kPromptTemplate{DLGTEMPLATE_SIGNATURE,
                                   DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP,
                                   WS_EX_TOPMOST,
                                   212,
                                   92,
                                   kPromptTitle,
                                   8,
                                   "MS Sans Serif",
                                   0,
                                   WORD(sizeof kPromptItems / sizeof kPromptItems[0]),
                                   kPromptItems};

struct PromptState {
    bool failed = false;       // a wrong password was given in this run
    uint32_t failedAt = 0;     // GetTickCount of the last wrong password
    bool checkWaiting = false; // Enter came during the delay
    std::string user;
};

PromptState gPrompt;

// What was typed at the saver before the prompt showed, wiped once the prompt has it.
struct TypedAhead {
    uint32_t characters[kMaxPassword];
    size_t count = 0;
    bool enter = false; // Enter came after them
};

TypedAhead gAhead;
HWND gShowing = nullptr;    // the prompt on screen, if one is
bool gInputMissing = false; // another program holds keyboard or mouse

void ForgetTypedAhead() {
    explicit_bzero(gAhead.characters, sizeof gAhead.characters);
    gAhead.count = 0;
    gAhead.enter = false;
}

uint32_t DelayLeft() {
    if (!gPrompt.failed) return 0;
    uint32_t since = GetTickCount() - gPrompt.failedAt;
    return since < kRetryDelayMs ? kRetryDelayMs - since : 0;
}

// Takes the text out of the edit, wipes it there, and checks it.
void Check(HWND dialog) {
    // The password edit answers UTF-8, as the account keeps its password.
    char typed[kMaxPassword];
    GetDlgItemTextA(dialog, kPasswordEdit, typed, int(sizeof typed));
    SetDlgItemTextA(dialog, kPasswordEdit, "");
    bool right = CheckAccountPassword(gPrompt.user.c_str(), typed);
    explicit_bzero(typed, sizeof typed);
    if (!right) {
        gPrompt.failed = true;
        gPrompt.failedAt = GetTickCount();
    }
    EndDialog(dialog, right ? 1 : 0);
}

void OnEnter(HWND dialog);

// One character into the prompt's edit, as if typed there.
void Type(HWND dialog, uint32_t character) {
    if (character == '\r') {
        OnEnter(dialog);
        return;
    }
    SendMessageA(GetDlgItem(dialog, kPasswordEdit), character <= 0xFF ? WM_CHAR : WM_UNICHAR,
                 WPARAM(character), 1);
}

void OnEnter(HWND dialog) {
    if (gPrompt.checkWaiting) return;
    if (uint32_t left = DelayLeft()) {
        gPrompt.checkWaiting = true;
        SetDlgItemTextA(dialog, kMessageLine, kWaitText);
        SetTimer(dialog, kRetryTimer, left, nullptr);
        return;
    }
    Check(dialog);
}

INT_PTR CALLBACK PromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        gPrompt.checkWaiting = false;
        gPrompt.user = CurrentUserName();
        std::string line = gPrompt.user.empty()
                               ? std::string(kNoUserText)
                               : "Type the password of " + gPrompt.user + " to go back.";
        SetDlgItemTextA(dialog, kUserLine, line.c_str());
        if (gInputMissing)
            SetDlgItemTextA(dialog, kMessageLine, kNoInputText);
        else if (gPrompt.failed)
            SetDlgItemTextA(dialog, kMessageLine, kWrongText);
        SetFocus(GetDlgItem(dialog, kPasswordEdit));
        GrabInput(dialog);
        gShowing = dialog;
        for (size_t i = 0; i < gAhead.count; i++) Type(dialog, gAhead.characters[i]);
        bool enter = gAhead.enter;
        ForgetTypedAhead();
        if (enter) OnEnter(dialog);
        return FALSE;
    }
    case WM_TIMER:
        if (wParam != kRetryTimer) return FALSE;
        KillTimer(dialog, kRetryTimer);
        if (gPrompt.checkWaiting) Check(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            OnEnter(dialog);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            SetDlgItemTextA(dialog, kPasswordEdit, "");
            KillTimer(dialog, kRetryTimer);
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

const char kChangePasswordText[] =
    "The saver asks for the password of your account, when that is turned on: change it as you "
    "change your account's password (with passwd).";

bool AskPassword(HWND saver) {
    INT_PTR result =
        DialogBoxIndirectParamA(GetModuleHandleA(nullptr), &kPromptTemplate, saver, PromptProc, 0);
    gShowing = nullptr;
    ForgetTypedAhead(); // typed after the prompt went: nothing to give it to
    return result == 1;
}

void TypeIntoPrompt(uint32_t character) {
    if (gShowing && IsWindow(gShowing)) {
        if (character == '\r' || character == '\b' || character >= 0x20) Type(gShowing, character);
        return;
    }
    if (gAhead.enter) return; // after Enter: for a later try, not this one
    if (character == '\b') {
        if (gAhead.count) gAhead.characters[--gAhead.count] = 0;
    } else if (character == '\r') {
        gAhead.enter = true;
    } else if (character >= 0x20 && character != 0x7F && gAhead.count < kMaxPassword) {
        gAhead.characters[gAhead.count++] = character;
    }
}

void TellPromptInputHeld(bool held) {
    bool was = gInputMissing;
    gInputMissing = !held;
    if (gShowing && IsWindow(gShowing) && was != gInputMissing)
        SetDlgItemTextA(gShowing, kMessageLine, held ? "" : kNoInputText);
}

void ResetPasswordPrompt() {
    gPrompt = PromptState{};
    gInputMissing = false;
    ForgetTypedAhead();
    gShowing = nullptr;
}

} // namespace pyxle::platform::scrnsave
