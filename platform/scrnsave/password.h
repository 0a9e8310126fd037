// The saver password: the setting that asks for it, the check of the account's own password,
// and the prompt over the full-screen saver window.
#pragma once

#include "platform/user.h"

#include <cstdint>
#include <string>

namespace pyxle::platform::scrnsave {

inline constexpr char kDesktopKey[] = "Control Panel\\Desktop";
inline constexpr char kUsePasswordValue[] = "ScreenSaveUsePassword";
// The PAM service whose rules check the password ("other" where it has no file).
inline constexpr char kPamService[] = "pyxle";
// After a wrong password, the next one is taken no sooner than this.
inline constexpr uint32_t kRetryDelayMs = 2000;

// Whether the current user asked for the password on close: ScreenSaveUsePassword under
// HKEY_CURRENT_USER\Control Panel\Desktop is the string "1" or the 32-bit value 1.
bool PasswordEnabled();

// The name of the account the process runs as (from the user database, not the environment);
// empty when it has none.
std::string CurrentUserName();
// Whether `password` is that account's, and the account may be used now: PAM's
// authentication and account management under the service kPamService.
bool CheckAccountPassword(const char* user, const char* password);

// The prompt over the saver window, modal, holding keyboard and mouse: true when the right
// password was given, false on a wrong one, on Escape and when the prompt cannot be shown.
bool AskPassword(HWND saver);
// A character typed at the locked saver (a Unicode code point; '\b' takes the last one back,
// '\r' is Enter): given to the prompt that shows, else kept for the next one, which starts
// with it, so that the key that wakes the saver is the password's first character.
void TypeIntoPrompt(uint32_t character);
// Whether the lock holds keyboard and mouse; the prompt says so while another program has them.
void TellPromptInputHeld(bool held);
// Forgets the last failure and what was typed ahead (a new run).
void ResetPasswordPrompt();

// What "a" mode tells the user.
extern const char kChangePasswordText[];

} // namespace pyxle::platform::scrnsave
