// The dialog's tab stops: a control that is disabled, hidden or without WS_TABSTOP is passed
// over, both by the first focus and by Tab and Shift+Tab.
#include "platform/user.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PlatformTest.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kX = 1, kY = 2, kZ = 3;

struct Case {
    const char* name;
    DWORD xStyle;    // the first control's style in the template
    bool hideAtInit; // WM_INITDIALOG hides it and gives the focus to the second itself
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const Case kCases[] = {
    {"disabled", WS_TABSTOP | WS_DISABLED, false},
    {"no tab stop", 0, false},
    {"hidden", WS_TABSTOP, true},
};

class DialogTabStopTest : public PlatformTest, public ::testing::WithParamInterface<Case> {
protected:
    static inline bool hide = false;

    static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM, LPARAM) {
        if (message != WM_INITDIALOG || !hide) return message == WM_INITDIALOG;
        ShowWindow(GetDlgItem(dialog, kX), SW_HIDE);
        SetFocus(GetDlgItem(dialog, kY));
        return FALSE;
    }
    static void Tab(bool back) {
        if (back) TestInjectKeyDown(GetFocus(), VK_SHIFT);
        TestInjectKey(GetFocus(), VK_TAB);
        if (back) TestInjectKeyUp(GetFocus(), VK_SHIFT);
    }
};

TEST_P(DialogTabStopTest, IsPassedOver) {
    const Case& c = GetParam();
    hide = c.hideAtInit;
    const DLGITEMTEMPLATEA items[] = {
        {"Button", "X", DWORD(BS_PUSHBUTTON) | c.xStyle, 0, 4, 4, 40, 14, kX},
        {"Button", "Y", BS_PUSHBUTTON | WS_TABSTOP, 0, 4, 20, 40, 14, kY},
        {"Button", "Z", BS_PUSHBUTTON | WS_TABSTOP, 0, 4, 36, 40, 14, kZ},
    };
    const DLGTEMPLATEA dialog{
        DLGTEMPLATE_SIGNATURE, WS_CAPTION, 0, 60, 60, "Stops", 8, "Sans", 0, 3, items};
    std::vector<int> focus; // the id of the control with the focus at each step
    auto note = [&] { focus.push_back(GetDlgCtrlID(GetFocus())); };
    auto tab = [&](bool back) {
        return [&, back] {
            note();
            Tab(back);
        };
    };
    TestSetClockStepPerPeek(1);
    DialogScript::Start({tab(false), tab(false), tab(true),
                         [&] {
                             note();
                             EndDialog(FindWindowA(nullptr, "Stops"), 0);
                         }},
                        [] { EndDialog(FindWindowA(nullptr, "Stops"), -2); });
    INT_PTR result = DialogBoxIndirectParamA(nullptr, &dialog, nullptr, Proc, 0);
    bool runaway = DialogScript::Runaway();
    DialogScript::Stop();
    ASSERT_EQ(result, 0);
    EXPECT_FALSE(runaway);
    // First Y, Tab to Z, Tab wraps to Y, Shift+Tab wraps back to Z: never X.
    EXPECT_EQ(focus, (std::vector<int>{kY, kZ, kY, kZ}));
}

INSTANTIATE_TEST_SUITE_P(Controls, DialogTabStopTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; p++)
                                 if (*p != ' ') name += *p;
                             return name;
                         });

} // namespace
