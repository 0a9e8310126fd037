// The account's password checked through PAM, as screen lockers check it: the service's
// authentication, then its account management (an expired or locked account does not unlock).
// The password is handed to PAM in a copy that PAM frees; nothing else keeps it.
#include "platform/scrnsave/password.h"

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string.h>
#include <unistd.h>

namespace pyxle::platform::scrnsave {
namespace {

// Answers every prompt for a secret with the password, and nothing else.
int Converse(int count, const struct pam_message** messages, struct pam_response** responses,
             void* password) {
    if (count <= 0 || count > PAM_MAX_NUM_MSG || !messages || !responses || !password)
        return PAM_CONV_ERR;
    auto* answers = static_cast<pam_response*>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!answers) return PAM_BUF_ERR;
    const char* secret = static_cast<const char*>(password);
    for (int i = 0; i < count; i++) {
        int style = messages[i]->msg_style;
        if (style != PAM_PROMPT_ECHO_OFF && style != PAM_PROMPT_ECHO_ON) continue;
        size_t n = std::strlen(secret);
        auto* copy = static_cast<char*>(std::malloc(n + 1));
        if (!copy) {
            for (int j = 0; j < i; j++) {
                if (answers[j].resp) {
                    explicit_bzero(answers[j].resp, std::strlen(answers[j].resp));
                    std::free(answers[j].resp);
                }
            }
            std::free(answers);
            return PAM_BUF_ERR;
        }
        std::memcpy(copy, secret, n + 1);
        answers[i].resp = copy;
    }
    *responses = answers;
    return PAM_SUCCESS;
}

// PAM modules may ask for a pause after a failure; the prompt makes its own, without
// freezing the screen.
void NoFailDelay(int, unsigned, void*) {}

} // namespace

std::string CurrentUserName() {
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_name ? entry->pw_name : "";
}

bool CheckAccountPassword(const char* user, const char* password) {
    if (!user || !*user || !password) return false;
    pam_conv conversation{Converse, const_cast<char*>(password)};
    pam_handle_t* handle = nullptr;
    if (pam_start(kPamService, user, &conversation, &handle) != PAM_SUCCESS) return false;
    pam_set_item(handle, PAM_FAIL_DELAY, reinterpret_cast<const void*>(NoFailDelay));
    int status = pam_authenticate(handle, 0);
    if (status == PAM_SUCCESS) status = pam_acct_mgmt(handle, 0);
    pam_end(handle, status);
    return status == PAM_SUCCESS;
}

} // namespace pyxle::platform::scrnsave
