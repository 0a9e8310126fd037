// The settings store over the platform registry.
#include "saver/Settings.h"

#include "platform/registry.h"
#include "platform/user.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kKeyPathSize = 512;
constexpr int kKeyClassLength = 40;

// Empty until SetSettingsKey names a key; till then reads answer their default and writes answer
// false.
char gKeyPath[kKeyPathSize] = "";
char gKeyClass[kKeyClassLength + 1] = "";

// The settings key, created if missing; false when there is none to open.
bool OpenSettingsKey(HKEY* key) {
    if (!gKeyPath[0]) return false;
    // An existing key is opened as it is and the class ignored; on success the caller has to close
    // the handle.
    return RegCreateKeyExA(HKEY_CURRENT_USER, gKeyPath, 0, gKeyClass, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, key, nullptr) == ERROR_SUCCESS;
}

} // namespace

void SetSettingsKey(HWND window, const char* keyPath) {
    gKeyPath[0] = '\0';
    if (keyPath) {
        // A path of 512 characters or more is cut to its first 511, which leaves room for the
        // terminating zero.
        size_t n = std::min(std::strlen(keyPath), kKeyPathSize - 1);
        std::memcpy(gKeyPath, keyPath, n);
        gKeyPath[n] = '\0';
    }
    gKeyClass[0] = '\0';
    if (window && GetClassNameA(window, gKeyClass, kKeyClassLength + 1) <= 0) gKeyClass[0] = '\0';
}

int32_t ReadSetting(const char* name, int32_t defaultValue) {
    HKEY key;
    if (!OpenSettingsKey(&key)) return defaultValue;
    // A value shorter than 4 bytes fills the low bytes; the others stay 0.
    BYTE bytes[4] = {0, 0, 0, 0};
    DWORD size = sizeof bytes;
    int32_t result = defaultValue;
    // The type is not asked for, so a value of up to 4 bytes counts whatever its type: 3C 00 00 00
    // reads as 60. A longer one fails the call and the default stands.
    if (RegQueryValueExA(key, name, nullptr, nullptr, bytes, &size) == ERROR_SUCCESS)
        result = int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                         uint32_t(bytes[3]) << 24);
    RegCloseKey(key);
    return result;
}

bool WriteSetting(const char* name, int32_t value) {
    HKEY key;
    if (!OpenSettingsKey(&key)) return false;
    uint32_t v = uint32_t(value);
    // Low byte first on every machine, the order in which ReadSetting puts the bytes together.
    const BYTE bytes[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    bool stored = RegSetValueExA(key, name, 0, REG_DWORD, bytes, sizeof bytes) == ERROR_SUCCESS;
    RegCloseKey(key);
    return stored;
}

void LimitSpriteCounts(int32_t* count1, int32_t* count2) {
    *count1 = std::max(std::min(*count1, kMaxSprite1Count), 0);
    *count2 = std::max(std::min(*count2, kMaxSprite2Count), 0);
    // Both counts are within their bounds by now, so the sum is at most 17. A stored 5 and 12
    // become 1 and 7, while 5 and 7 make exactly 12 and stay.
    if (*count1 + *count2 > kMaxSpriteCount) {
        *count1 = kDefaultSprite1Count;
        *count2 = kDefaultSprite2Count;
    }
}

void ReadSpriteCounts(int32_t* count1, int32_t* count2) {
    *count1 = ReadSetting(kSprite1CountValue, kDefaultSprite1Count);
    *count2 = ReadSetting(kSprite2CountValue, kDefaultSprite2Count);
    LimitSpriteCounts(count1, count2);
}
