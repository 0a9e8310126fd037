// The BMP reader over arbitrary bytes.
#include "fuzz/ExercisePicture.h"
#include "media/mImageBMP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzPicture<mImageBMP>(data, size);
}
