// The registry's open keys, shared by its functions and its test hooks.
#pragma once

#include "platform/registry.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace pyxle::platform {

struct OpenKey {
    std::string path;
    REGSAM access;
};

struct Handles {
    std::unordered_map<uintptr_t, OpenKey> open;
    uintptr_t next = 0x1000;
};

Handles& OpenKeys();

} // namespace pyxle::platform
