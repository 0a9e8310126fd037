// Long runs: a test with a long and a short variant runs the long one when PYXLE_SOAK=1 is in
// the environment (`make soak`), the short one otherwise (`make test`).
#pragma once

#include <cstdlib>
#include <cstring>

inline bool SoakWanted() {
    const char* soak = std::getenv("PYXLE_SOAK");
    return soak && std::strcmp(soak, "1") == 0;
}
