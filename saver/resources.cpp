// The table of the program's resources. The FLIC bytes come from the saver's .flc files,
// which the build turns into arrays (saver/EmbedFiles.cmake).
#include "saver/resources.h"

#include "platform/kernel.h"

#include <cstdint>

extern const uint8_t kFlic116[], kFlic118[], kFlic122[], kFlic124[];
extern const uint32_t kFlic116Size, kFlic118Size, kFlic122Size, kFlic124Size;

void RegisterSaverResources() {
    static const ResourceEntry kTable[] = {
        {"FLIC", MAKEINTRESOURCEA(116), kFlic116, kFlic116Size},
        {"FLIC", MAKEINTRESOURCEA(118), kFlic118, kFlic118Size},
        {"FLIC", MAKEINTRESOURCEA(122), kFlic122, kFlic122Size},
        {"FLIC", MAKEINTRESOURCEA(124), kFlic124, kFlic124Size},
    };
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterModuleResources(GetModuleHandleA(nullptr), kTable, sizeof kTable / sizeof kTable[0]);
}
