// Shared set-up of the file stream tests: a folder for files, and the reports shown.
#pragma once

#include "base/mFile.h"
#include "tests/support/PlatformTest.h"

#include <string>

class FileStreamTest : public PlatformTest {
protected:
    TempDir dir;

    // Offset of a buffer address in the stream's data.
    static int64_t OffsetOf(const mFile& f, const uint8_t* p) {
        return f.info->baseOffset + (p - f.info->base);
    }
};
