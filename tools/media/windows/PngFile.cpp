// PNG output on Windows, which has no libpng: frames are written with --raw there.
#include "tools/media/PngFile.h"

#include <cstdio>

bool WritePng(const std::string&, int, int, const std::vector<uint8_t>&) {
    static bool told = false;
    if (!told)
        std::fputs("pyxle-media: this Windows build writes no PNG files; frames --raw writes the "
                   "frames as packed 24-bit RGB\n",
                   stderr);
    told = true;
    return false;
}
