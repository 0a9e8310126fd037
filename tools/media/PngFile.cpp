// PNG output through libpng.
#include "tools/media/PngFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace {

// Writes through an open file; libpng's errors come back here by longjmp, so nothing with a
// destructor lives in this frame.
bool WriteRows(FILE* file, int width, int height, const uint8_t* rgb) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Returns 0 now and nonzero when a later libpng call fails; png and info are not changed after
    // it, so the cleanup can rely on them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The offset is computed in size_t, not int; at width 640, row 2 starts at byte 3840.
    for (int y = 0; y < height; y++)
        png_write_row(png, const_cast<png_bytep>(rgb + size_t(y) * size_t(width) * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    // Checked before opening, since "wb" would empty an existing file; a 2x2 picture needs 12
    // bytes, and extra ones are ignored.
    if (width <= 0 || height <= 0 || rgb.size() < size_t(width) * size_t(height) * 3) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = WriteRows(file, width, height, rgb.data());
    // fclose stands first so that it runs even when ok is false; it flushes buffered data, so it
    // can fail too.
    return std::fclose(file) == 0 && ok;
}
