// The DCX reader over arbitrary bytes: the page table and its pages.
#include "fuzz/ExercisePicture.h"
#include "media/mImagePCX.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzPicture<mImageDCX>(data, size);
}
