/*
 * Picks a reader by path and opens it, held in a Picture throughout so that a failed one is still
 * closed and deleted.
 */
#include "tools/media/OpenPicture.h"

#include "engine/ImageFactory.h"
#include "tools/common/OpenFailure.h"

#include <cstdio>

void ClosePicture::operator()(mImageBitmap* image) const {
    if (image->info->isOpen) image->mFile::Close();
    delete image;
}

Picture PictureFor(const char* path) {
    return Picture(CreateImageForFile(path));
}

Picture OpenPicture(const char* path, const std::function<bool()>& reported) {
    Picture image = PictureFor(path);
    if (!image) return nullptr;
    if (image->OpenFile(path, 0) == 1 && image->Open() == 1) return image;
    // The reader must still exist here, since WhyNotOpened is handed it.
    if (!reported())
        std::fprintf(stderr, "pyxle-media: %s: %s\n", path, WhyNotOpened(image.get()).c_str());
    return nullptr;
}
