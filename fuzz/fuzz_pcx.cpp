// The PCX reader over arbitrary bytes.
#include "fuzz/ExercisePicture.h"
#include "media/mImagePCX.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzPicture<mImagePCX>(data, size);
}
