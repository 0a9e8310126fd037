// What pyxle-media says of an AVI movie beyond the lines every picture has: how its video is
// stored, which the frames' depth (always 8) does not tell.
#pragma once

#include "media/mImageBitmap.h"

#include <string>

// The line "video ..." of an opened AVI movie, ended by a newline ("video uncompressed 24-bit,
// top-down, reduced to 256 colours"); "" for other pictures and for a movie without video.
std::string AviInfoLines(const mImageBitmap& image);
