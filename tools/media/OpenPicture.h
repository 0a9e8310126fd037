// The picture source for a file, chosen by the engine's image factory from its extension
// (upper or lower case): BMP, FLI, FLC, PCX or DCX.
#pragma once

#include "media/mImageBitmap.h"

#include <functional>
#include <memory>

// Closes the picture's stream before destroying it, as the readers expect of their owners.
struct ClosePicture {
    void operator()(mImageBitmap* image) const;
};
using Picture = std::unique_ptr<mImageBitmap, ClosePicture>;

// The reader for `path`, not yet opened; null for an extension without one (reported).
Picture PictureFor(const char* path);
// The picture over the file, opened and at frame 0; null when the reader refused it, which is
// said on stderr unless `reported`() answers that the engine has reported why.
Picture OpenPicture(const char* path, const std::function<bool()>& reported);
