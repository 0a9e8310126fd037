// The factory table: one row per extension and the reader that constructs its images.
#include "engine/ImageFactory.h"

#include "media/mImageAVI.h"
#include "media/mImageBMP.h"
#include "media/mImageFlic.h"
#include "media/mImagePCX.h"

#include <cctype>
#include <cstring>
#include <new>

namespace {

// Turns a file name into an unopened image by matching its extension against a table of
// constructors. ExtensionOf cuts and upper-cases the extension, and CreateImageForFile calls the
// maker of the first row that equals it. The makers use non-throwing new, so exhausted memory
// comes back as null.
template <typename Reader> mImageBitmap* Make() {
    return new (std::nothrow) Reader();
}

struct FactoryRow {
    const char* extension;
    mImageBitmap* (*make)();
};

constexpr FactoryRow kFactory[] = {
    {"BMP", Make<mImageBMP>}, {"FLI", Make<mImageFlic>}, {"FLC", Make<mImageFlic>},
    {"PCX", Make<mImagePCX>}, {"DCX", Make<mImageDCX>},  {"AVI", Make<mImageAVI>},
};

} // namespace

void ExtensionOf(const char* name, char (&extension)[4]) {
    extension[0] = '\0';
    if (!name) return;
    // The file's own name: after the last folder separator, either of Windows' two.
    const char* base = name;
    for (const char* p = name; *p; p++)
        if (*p == '/' || *p == '\\') base = p + 1;
    const char* dot = std::strchr(base, '.');
    if (!dot) return;
    int n = 0;
    for (const char* p = dot + 1; n < 3 && *p; p++)
        extension[n++] = char(std::toupper(static_cast<unsigned char>(*p)));
    extension[n] = '\0';
}

mImageBitmap* CreateImageForFile(const char* name) {
    char extension[4];
    ExtensionOf(name, extension);
    for (const FactoryRow& row : kFactory)
        if (std::strcmp(row.extension, extension) == 0) return row.make();
    // A free function has no object of its own to report through, so a temporary one does it.
    mObject reporter;
    reporter.ReportError(kClassImageBitmap, kErrFileType, extension);
    return nullptr;
}
