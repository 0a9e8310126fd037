// The setting that asks for the saver password on close, in the current user's registry.
#include "platform/registry.h"
#include "platform/scrnsave/password.h"

#include <cstring>

namespace pyxle::platform::scrnsave {

bool PasswordEnabled() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    BYTE data[16] = {};
    DWORD type = 0, size = sizeof data;
    LONG status = RegQueryValueExA(key, kUsePasswordValue, nullptr, &type, data, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return false;
    if (type == REG_DWORD && size == 4) {
        DWORD value =
            DWORD(data[0]) | DWORD(data[1]) << 8 | DWORD(data[2]) << 16 | DWORD(data[3]) << 24;
        return value == 1;
    }
    // The string with or without its terminating zero.
    if (type == REG_SZ)
        return (size == 2 && std::memcmp(data, "1", 2) == 0) || (size == 1 && data[0] == '1');
    return false;
}

} // namespace pyxle::platform::scrnsave
