// The configuration dialog run by a test: opened, driven by a DialogScript, and closed by the
// script's runaway action if the script leaves it open.
#pragma once

#include "platform/kernel.h"
#include "platform/user.h"
#include "saver/Dialogs.h"
#include "tests/support/DialogScript.h"

#include <utility>
#include <vector>

namespace options_dialog {

inline HWND Options() {
    return FindWindowA(nullptr, "Pyxle Options");
}
inline HWND About() {
    return FindWindowA(nullptr, "Pyxle Screen Saver");
}

// Opens the dialog and runs the script in it; answers the dialog's result.
inline INT_PTR Run(std::vector<DialogScript::Step> script) {
    DialogScript::Start(std::move(script), [] {
        if (HWND about = About()) PostMessageA(about, WM_KEYDOWN, VK_ESCAPE, 0);
        if (HWND options = Options()) SendMessageA(options, WM_COMMAND, IDCANCEL, 0);
    });
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kOptionsDialog),
                                     nullptr, ScreenSaverConfigureDialog, 0);
    DialogScript::Stop();
    return result;
}

} // namespace options_dialog
