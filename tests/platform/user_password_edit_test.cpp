// An ES_PASSWORD edit in a dialog made from a template in memory: it takes text as any edit,
// shows a '*' for each character, and leaves nothing of the text in its buffer once the text
// is replaced.
#include "platform/user.h"
#include "platform/user/user_private.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PlatformTest.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// These ids tie the template's items to Item and Text, which look the controls up by number.
constexpr int kPassword = 10, kPlain = 11;

// Both edits have the same size and differ in style only by ES_PASSWORD, so their pixels can be
// compared directly.
const DLGITEMTEMPLATEA kItems[] = {
    {"Edit", "", ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 4, 4, 80, 12, kPassword},
    {"Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 4, 20, 80, 12, kPlain},
};
// The item count is computed from kItems, so a control added there needs no change here. Dialog
// finds the window by this caption, so the two strings must stay equal.
const DLGTEMPLATEA kTemplate{DLGTEMPLATE_SIGNATURE,
                             WS_CAPTION | DS_MODALFRAME,
                             0,
                             100,
                             40,
                             "Password Edit",
                             8,
                             "Sans",
                             0,
                             WORD(sizeof kItems / sizeof kItems[0]),
                             kItems};

class PasswordEditTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        TestSetClockStepPerPeek(1);
    }
    // The modal call gives its caller no handle while it runs, so the dialog is looked up by
    // caption. The result is null when no such dialog is open.
    static HWND Dialog() { return FindWindowA(nullptr, "Password Edit"); }
    static HWND Item(int id) { return GetDlgItem(Dialog(), id); }
    // Reads at most 63 characters and a terminator. The zeroed array makes the result an empty
    // string if nothing is written.
    static std::string Text(int id) {
        char text[64] = {};
        GetDlgItemTextA(Dialog(), id, text, sizeof text);
        return text;
    }
    // The dialog call blocks until EndDialog, so the script has to be started first and its steps
    // act from inside the modal loop. The fallback closes the dialog with -2, which differs from
    // both the 1 of a finished script and the -1 of a refused template.
    static INT_PTR Run(std::vector<DialogScript::Step> script) {
        DialogScript::Start(std::move(script), [] {
            if (HWND d = Dialog()) EndDialog(d, -2);
        });
        INT_PTR result = DialogBoxIndirectParamA(nullptr, &kTemplate, nullptr, Proc, 0);
        DialogScript::Stop();
        EXPECT_FALSE(DialogScript::Runaway());
        return result;
    }
    static BOOL CALLBACK Proc(HWND, UINT message, WPARAM, LPARAM) {
        return message == WM_INITDIALOG;
    }
    // Each character is injected as a virtual key code, which matches ASCII for capitals and
    // digits only. No shift is held, so "SECRET" arrives as "secret".
    static void Type(HWND to, const char* keys) {
        for (const char* k = keys; *k; k++) TestInjectKey(to, UINT(*k));
    }
};

TEST_F(PasswordEditTest, TakesTextShowsStarsAndWipesItsBuffer) {
    std::vector<uint8_t> masked, stars;
    EXPECT_EQ(Run({[] { Type(Item(kPassword), "SECRET"); },
                   [] {
                       EXPECT_EQ(Text(kPassword), "secret");
                       // "secret" loses its last letter, the caret goes to the front and x is
                       // inserted: "xsecre". That is again six characters, to match the six
                       // asterisks put in the plain edit.
                       TestInjectKey(Item(kPassword), VK_BACK); // edits in place
                       TestInjectKey(Item(kPassword), VK_HOME);
                       TestInjectKey(Item(kPassword), 'X');
                   },
                   [&] {
                       EXPECT_EQ(Text(kPassword), "xsecre");
                       SetDlgItemTextA(Dialog(), kPlain, "******");
                       SetFocus(Item(kPlain)); // no caret in either
                       SendMessageA(Item(kPlain), EM_SETSEL, 0, 0);
                       SetFocus(Dialog());
                   },
                   [&] {
                       int32_t w = 0, h = 0;
                       // The pictures are taken a step after the focus change, which gives the
                       // edits a chance to repaint in between.
                       masked = TestWindowPixels(Item(kPassword), &w, &h);
                       stars = TestWindowPixels(Item(kPlain), &w, &h);
                       auto* window = pyxle::platform::user::Find(Item(kPassword));
                       ASSERT_NE(window, nullptr);
                       // Address and capacity are noted before the text is replaced. The whole
                       // capacity is checked, so letters beyond the end of the current text count
                       // too.
                       const char* buffer = window->text.data();
                       size_t capacity = window->text.capacity();
                       SetDlgItemTextA(Dialog(), kPassword, "");
                       EXPECT_TRUE(
                           std::all_of(buffer, buffer + capacity, [](char c) { return c == 0; }));
                       // A failed ASSERT above leaves the step before this call, and Run then
                       // cannot return 1.
                       EndDialog(Dialog(), 1);
                   }}),
              1);
    // Two empty captures would compare equal and prove nothing.
    ASSERT_FALSE(masked.empty());
    EXPECT_EQ(masked, stars); // the same stars, nothing of the letters
}

TEST_F(PasswordEditTest, TemplatesInMemoryAreCheckedAsResourcesAre) {
    DLGTEMPLATEA damaged = kTemplate;
    damaged.signature = 0;
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &damaged, nullptr, Proc, 0), -1);
    // A fresh copy restores the signature, so the missing item list is the only defect while the
    // item count is still 2.
    damaged = kTemplate;
    damaged.items = nullptr;
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &damaged, nullptr, Proc, 0), -1);
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, nullptr, nullptr, Proc, 0), -1);
}

} // namespace
