// The saver's stored settings: speed and the two sprite counts, 32-bit values under one key of
// the current user's registry. Nothing is cached; every read and write opens the key afresh.
#pragma once

#include "platform/windef.h"

#include <cstdint>

inline constexpr char kSettingsKeyPath[] = "Software\\Corvantis\\Pyxle";

inline constexpr char kSpeedValue[] = "speed";
inline constexpr char kSprite1CountValue[] = "sprite 1 count";
inline constexpr char kSprite2CountValue[] = "sprite 2 count";

inline constexpr int32_t kDefaultSpeed = 60;
inline constexpr int32_t kMinSpeed = 10; // applied where the speed is used, not on reading
inline constexpr int32_t kMaxSpeed = 100;
inline constexpr int32_t kDefaultSprite1Count = 1;
inline constexpr int32_t kMaxSprite1Count = 5;
inline constexpr int32_t kDefaultSprite2Count = 7;
inline constexpr int32_t kMaxSprite2Count = 12;
inline constexpr int32_t kMaxSpriteCount = 12; // both kinds together

// Makes `keyPath` (below HKEY_CURRENT_USER) the key of later reads and writes, and the class
// name of `window` the class given to the key should a read or write create it.
void SetSettingsKey(HWND window, const char* keyPath);

// The stored 32-bit value, or `defaultValue` when the key cannot be opened or the value is
// missing or longer than 4 bytes. The key is created if missing.
int32_t ReadSetting(const char* name, int32_t defaultValue);

// Stores `value` as a REG_DWORD; true on success.
bool WriteSetting(const char* name, int32_t value);

// The sprite-count rule: each count held to its bounds, and a pair of more than 12 sprites
// replaced by the defaults.
void LimitSpriteCounts(int32_t* count1, int32_t* count2);

// Both stored counts, read with their defaults and put through the sprite-count rule.
void ReadSpriteCounts(int32_t* count1, int32_t* count2);
