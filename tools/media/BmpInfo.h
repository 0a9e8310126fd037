// What pyxle-media says of a Windows bitmap beyond the lines every picture has: its header and
// layout, and, for a file the reader refuses, what the file is and why it cannot be read.
#pragma once

#include "media/mImageBitmap.h"

#include <string>

// The lines "header ...", "compression ..." and "rows ..." of a BMP picture, each ended by a
// newline; "" for other pictures.
std::string BmpInfoLines(const mImageBitmap& image);

// The BMP reader's refusal of a file ("File type error" and which kind of file it was) in
// words for the user; any other report's message as it is.
std::string ExplainReport(const char* caption, const std::string& message);
