// The picture source for a file name, chosen by the name's extension.
#pragma once

#include "media/mImageBitmap.h"

#include <cstdint>

// The extension of a file name: up to three characters after the first "." of the name's last
// part (what follows the last "/"), upper-cased, NUL-terminated; "" when that part has no dot.
void ExtensionOf(const char* name, char (&extension)[4]);

// A new, unopened image of the class that reads `name`'s extension (BMP, FLI, FLC, PCX, DCX).
// Any other extension reports "File type error" with the extension and answers null; so does
// a failed allocation, without a report.
mImageBitmap* CreateImageForFile(const char* name);
