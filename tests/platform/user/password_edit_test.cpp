// An ES_PASSWORD edit in a dialog made from a template in memory: it takes text as any edit,
// and any character as UTF-8, shows a '*' for each character, and leaves nothing of the text
// in its buffer once the text is replaced.
#include "platform/user.h"
#include "platform/user/dialog/font.h"
#include "platform/user/user_private.h"
#include "platform/utf8.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PlatformTest.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kPassword = 10, kPlain = 11;

// Apart from ES_PASSWORD, the id and the row, the two edits are alike. Their pictures can
// therefore be compared byte for byte when the plain one holds as many stars as the other has
// characters.
const DLGITEMTEMPLATEA kItems[] = {
    {"Edit", "", ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 4, 4, 80, 12, kPassword},
    {"Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 4, 20, 80, 12, kPlain},
};
// The title is also the key by which Dialog() finds the window, so the two must stay the same. The
// item count is computed from kItems and follows it when a control is added.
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
        // Each peek moves the manual clock on by a millisecond, so time passes in the dialog's
        // loop.
        TestSetClockStepPerPeek(1);
    }
    static HWND Dialog() { return FindWindowA(nullptr, "Password Edit"); }
    static HWND Item(int id) { return GetDlgItem(Dialog(), id); }
    static std::string Text(int id) {
        // Larger than the edit's limit of 255 bytes and a terminator, so a text that is too long
        // would show and not be cut here.
        char text[300] = {};
        GetDlgItemTextA(Dialog(), id, text, sizeof text);
        return text;
    }
    // Plays the steps while the modal call is running; the script must be started first, because
    // that call returns only when the dialog ends. The fallback function ends the dialog with -2,
    // which cannot be taken for the 1 that the tests' own last step gives.
    static INT_PTR Run(std::vector<DialogScript::Step> script) {
        DialogScript::Start(std::move(script), [] {
            if (HWND d = Dialog()) EndDialog(d, -2);
        });
        INT_PTR result = DialogBoxIndirectParamA(nullptr, &kTemplate, nullptr, Proc, 0);
        DialogScript::Stop();
        EXPECT_FALSE(DialogScript::Runaway());
        return result;
    }
    // TRUE for WM_INITDIALOG lets the dialog set its default focus; FALSE for the rest leaves them
    // to the default handling.
    static INT_PTR CALLBACK Proc(HWND, UINT message, WPARAM, LPARAM) {
        return message == WM_INITDIALOG;
    }
    // Sends keys, not characters: each char serves as a virtual-key code, which matches ASCII for
    // capitals and digits only. Without Shift, "SECRET" comes out as "secret".
    static void Type(HWND to, const char* keys) {
        for (const char* k = keys; *k; k++) TestInjectKey(to, UINT(*k));
    }
    // Each character of UTF-8 text as an input method delivers it.
    static void TypeText(HWND to, const char* utf8) {
        for (const char* p = utf8; *p;) {
            uint32_t code = 0;
            // DecodeUtf8 moves `p` on; the loop has no step of its own.
            if (pyxle::platform::DecodeUtf8(p, &code)) TestInjectChar(to, code);
        }
    }
    static std::pair<DWORD, DWORD> Selection(int id) {
        // Values no test text can reach, so a message that fills in nothing is noticed.
        DWORD from = 999, to = 999;
        SendMessageA(Item(id), EM_GETSEL, WPARAM(&from), LPARAM(&to));
        return {from, to};
    }
};

TEST_F(PasswordEditTest, TakesTextShowsStarsAndWipesItsBuffer) {
    // Filled by a step through references and compared after Run returns. That works because Run
    // does not come back before the dialog has ended.
    std::vector<uint8_t> masked, stars;
    // Injected input waits in the queue until the dialog's loop takes it, so what one step injects
    // is checked in the next.
    EXPECT_EQ(Run({[] {
                       Type(Item(kPassword), "SECRET");
                       TestInjectChar(Item(kPassword), 0x20AC); // €
                       TestInjectChar(Item(kPassword), 0x65E5); // 日
                       TestInjectChar(Item(kPassword), 0xE9);   // é
                   },
                   [] {
                       EXPECT_EQ(Text(kPassword), "secret€日é");
                       TestInjectKey(Item(kPassword), VK_BACK); // edits in place
                       TestInjectKey(Item(kPassword), VK_HOME);
                       TestInjectKey(Item(kPassword), 'X');
                   },
                   [&] {
                       EXPECT_EQ(Text(kPassword), "xsecret€日");
                       // Backspace took the é and the X went in at the front, which leaves nine
                       // characters: hence nine stars.
                       SetDlgItemTextA(Dialog(), kPlain, "*********");
                       SetFocus(Item(kPlain)); // no caret in either
                       SendMessageA(Item(kPlain), EM_SETSEL, 0, 0);
                       SetFocus(Dialog());
                   },
                   [&] {
                       int32_t w = 0, h = 0;
                       masked = TestWindowPixels(Item(kPassword), &w, &h);
                       stars = TestWindowPixels(Item(kPlain), &w, &h);
                       auto* window = pyxle::platform::user::Find(Item(kPassword));
                       ASSERT_NE(window, nullptr);
                       // Pointer and capacity are taken before the text is replaced, to look at
                       // the same storage afterwards. The check needs the string to keep that
                       // allocation when it is set to "".
                       const char* buffer = window->text.data();
                       size_t capacity = window->text.capacity();
                       SetDlgItemTextA(Dialog(), kPassword, "");
                       // The whole capacity is checked, not just the length, since bytes of a
                       // longer earlier text could remain past the end.
                       EXPECT_TRUE(
                           std::all_of(buffer, buffer + capacity, [](char c) { return c == 0; }));
                       EndDialog(Dialog(), 1);
                   }}),
              1);
    // Two empty pictures would be equal too, so there must be one to compare.
    ASSERT_FALSE(masked.empty());
    EXPECT_EQ(masked, stars); // the same stars, nothing of the letters
}

// Typed as an input method delivers it (WM_CHAR up to U+00FF, WM_UNICHAR beyond), the text
// comes back as its UTF-8 bytes with a star for each character; keys and the mouse move over
// whole characters.
TEST_F(PasswordEditTest, TakesAnyCharacterAsUtf8AndEditsWholeCharacters) {
    using Edit = std::function<void(HWND)>;
    auto keys = [](std::vector<UINT> vks) {
        // Copies the key list, because the returned function runs in a later step, when the
        // argument is gone.
        return [vks](HWND to) {
            for (UINT vk : vks) TestInjectKey(to, vk);
        };
    };
    // `stars` counts characters, not bytes: "Preis€5x" has 8 characters in 10 bytes. Two steps
    // left from its end put the caret behind the €, and one Backspace removes all three of its
    // bytes.
    struct Case {
        const char* typed;
        DWORD stars;
        Edit edit;
        const char* edited;
    } cases[] = {
        {"Preis€5x", 8, keys({VK_LEFT, VK_LEFT, VK_BACK}), "Preis5x"},
        {"日本", 2, keys({VK_BACK}), "日"},
        {"opensésame", 10,
         keys({VK_HOME, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DELETE}), "openssame"},
        {"a😀b", 3,
         [](HWND to) { // a selection over a four-byte character, replaced by another
             TestInjectKey(to, VK_LEFT);
             // Shift stays down only for the second VK_LEFT: the first moves the caret from 3 to
             // 2, the second selects from 2 back to 1, which is the emoji.
             TestInjectKeyDown(to, VK_SHIFT);
             TestInjectKey(to, VK_LEFT);
             TestInjectKeyUp(to, VK_SHIFT);
             TestInjectChar(to, 0x672C); // 本
         },
         "a本b"},
        {"日本", 2,
         [](HWND to) { // a click between the two stars puts the caret between the two
             LPARAM at = MAKELPARAM(1 + pyxle::platform::font::TextWidth("*", 1), 5);
             // Sent, not injected, so the caret has moved before the 'x' is taken from the queue.
             SendMessageA(to, WM_LBUTTONDOWN, MK_LBUTTON, at);
             SendMessageA(to, WM_LBUTTONUP, 0, at);
             TestInjectChar(to, 'x');
         },
         "日x本"},
    };
    std::vector<DialogScript::Step> script;
    for (const Case& each : cases) {
        // The steps keep a pointer into `cases`, which lives until Run returns at the end of this
        // test.
        const Case* c = &each;
        script.push_back([c] {
            // One dialog serves all the cases, so each clears what the one before left.
            SetDlgItemTextA(Dialog(), kPassword, "");
            SetFocus(Item(kPassword));
            TypeText(Item(kPassword), c->typed);
        });
        script.push_back([c] {
            SCOPED_TRACE(c->typed);
            EXPECT_EQ(Text(kPassword), c->typed);
            // The length is in bytes while the selection below counts characters: 6 and 2 for
            // "日本".
            EXPECT_EQ(GetWindowTextLengthA(Item(kPassword)), int(strlen(c->typed)));
            EXPECT_EQ(Selection(kPassword), std::make_pair(c->stars, c->stars));
            SetDlgItemTextA(Dialog(), kPlain, std::string(c->stars, '*').c_str());
            SetFocus(Dialog()); // no caret in either
        });
        script.push_back([c] {
            int32_t w = 0, h = 0;
            std::vector<uint8_t> masked = TestWindowPixels(Item(kPassword), &w, &h);
            EXPECT_EQ(masked, TestWindowPixels(Item(kPlain), &w, &h)) << c->typed;
            // The focus went to the dialog for the picture. The edits below rely on the caret
            // still being at the end of the typed text.
            SetFocus(Item(kPassword));
            c->edit(Item(kPassword));
        });
        script.push_back([c] { EXPECT_EQ(Text(kPassword), c->edited) << c->typed; });
    }
    // Runs after the last case's steps, so a result of 1 means the script was played to its end.
    script.push_back([] { EndDialog(Dialog(), 1); });
    EXPECT_EQ(Run(std::move(script)), 1);
}

std::string Times(int n, const char* utf8) {
    std::string s;
    for (int i = 0; i < n; i++) s += utf8;
    return s;
}

// The length limit (255 bytes) takes a character whole or not at all, typed or set; what is
// no character is left out. A plain edit keeps Latin-1 and takes nothing beyond it.
TEST_F(PasswordEditTest, TheLimitNeverSplitsACharacterAndPlainEditsStayLatin1) {
    EXPECT_EQ(Run({[] {
                  HWND password = Item(kPassword), plain = Item(kPlain);
                  // A € takes 3 bytes, an é 2. In the second case 85 of them fill the 255 bytes
                  // and the 86th is refused; in the third 1 + 255 is one too many, so the last €
                  // goes whole and 253 bytes stay. The fourth leaves out a surrogate, a value past
                  // U+10FFFF and a control code, but takes U+10FFFF itself.
                  struct Case {
                      std::string set;
                      std::vector<uint32_t> typed; // at the end
                      std::string text;
                  } cases[] = {
                      // 254 bytes: a € would pass the limit, an a does not.
                      {Times(127, "é"), {0x20AC, 'a', 'b'}, Times(127, "é") + "a"},
                      {"", std::vector<uint32_t>(86, 0x20AC), Times(85, "€")},
                      {"a" + Times(85, "€"), {}, "a" + Times(84, "€")},
                      {"😀", {0xD800, 0x110000, 0x1F, 0x10FFFF}, "😀\xF4\x8F\xBF\xBF"},
                  };
                  for (const Case& c : cases) {
                      SetDlgItemTextA(Dialog(), kPassword, c.set.c_str());
                      SendMessageA(password, EM_SETSEL, WPARAM(-1), -1);
                      for (uint32_t code : c.typed)
                          SendMessageA(password, code <= 0xFF ? WM_CHAR : WM_UNICHAR, code, 1);
                      EXPECT_EQ(Text(kPassword), c.text) << c.text.size();
                  }
                  // With UNICODE_NOCHAR the sender only asks whether the window takes WM_UNICHAR;
                  // no character is entered.
                  EXPECT_EQ(SendMessageA(password, WM_UNICHAR, UNICODE_NOCHAR, 0), TRUE);
                  EXPECT_EQ(SendMessageA(plain, WM_UNICHAR, UNICODE_NOCHAR, 0), FALSE);
                  SetDlgItemTextA(Dialog(), kPlain, "");
                  for (uint32_t code : {0xE9u, 0x20ACu, 0x65E5u, 0x41u})
                      SendMessageA(plain, code <= 0xFF ? WM_CHAR : WM_UNICHAR, code, 1);
                  // Two literals, because in one the A would be read as a further hex digit of the
                  // escape.
                  EXPECT_EQ(Text(kPlain), "\xE9"
                                          "A");
                  EndDialog(Dialog(), 1);
              }}),
              1);
}

TEST_F(PasswordEditTest, TemplatesInMemoryAreCheckedAsResourcesAre) {
    // Each call gets a good template with one thing wrong, the last none at all. They return -1
    // without opening a dialog, so no script is needed to end one.
    DLGTEMPLATEA damaged = kTemplate;
    damaged.signature = 0;
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &damaged, nullptr, Proc, 0), -1);
    damaged = kTemplate;
    damaged.items = nullptr;
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &damaged, nullptr, Proc, 0), -1);
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, nullptr, nullptr, Proc, 0), -1);
}

} // namespace
