// Long runs: a test with a long and a short variant runs the long one when PYXLE_SOAK is set
// in the environment to anything but 0 (`make soak` sets it to 1), the short one otherwise.
#pragma once

#include <cstdlib>
#include <cstring>

inline bool SoakWanted() {
    const char* soak = std::getenv("PYXLE_SOAK");
    return soak && *soak && std::strcmp(soak, "0") != 0;
}
