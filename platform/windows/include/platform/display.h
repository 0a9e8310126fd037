// Choosing what shows the windows, on Windows: always the system's display and sound.
#pragma once

#include <string>

namespace pyxle::platform {

inline bool UseDisplayBackend(std::string* = nullptr) {
    return true;
}

inline void UseSoundOutput() {}

} // namespace pyxle::platform
