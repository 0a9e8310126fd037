#include "tools/media/OpenPicture.h"

#include "media/mImageAVI.h"
#include "media/mImageBMP.h"
#include "media/mImageFlic.h"
#include "media/mImagePCX.h"

#include <cctype>
#include <string>

namespace {

// The file name's extension in upper case, "" without one.
std::string ExtensionOf(const char* path) {
    std::string name(path);
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

} // namespace

void ClosePicture::operator()(mImageBitmap* image) const {
    if (image->info->isOpen) image->mFile::Close();
    delete image;
}

Picture PictureFor(const char* path) {
    std::string ext = ExtensionOf(path);
    if (ext == "BMP") return Picture(new mImageBMP());
    if (ext == "PCX") return Picture(new mImagePCX());
    if (ext == "DCX") return Picture(new mImageDCX());
    if (ext == "AVI") return Picture(new mImageAVI());
    return Picture(new mImageFlic());
}

Picture OpenPicture(const char* path) {
    Picture image = PictureFor(path);
    if (image->OpenFile(path, 0) != 1 || image->Open() != 1) return nullptr;
    return image;
}
