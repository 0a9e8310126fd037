#include "tools/media/OpenPicture.h"

#include "engine/ImageFactory.h"

void ClosePicture::operator()(mImageBitmap* image) const {
    if (image->info->isOpen) image->mFile::Close();
    delete image;
}

Picture PictureFor(const char* path) {
    return Picture(CreateImageForFile(path));
}

Picture OpenPicture(const char* path) {
    Picture image = PictureFor(path);
    if (!image || image->OpenFile(path, 0) != 1 || image->Open() != 1) return nullptr;
    return image;
}
