// The line pyxle-media's info prints of an AVI movie's video.
#include "tools/media/AviInfo.h"

#include "media/mImageAVI.h"

// Words the line from the movie's format header; any other image, or a movie lacking a format or
// decompressor, gives an empty string before the header is read.
std::string AviInfoLines(const mImageBitmap& image) {
    const auto* movie = dynamic_cast<const mImageAVI*>(&image);
    if (!movie || !movie->videoFormat || !movie->decompressor) return "";
    const BITMAPINFOHEADER& h = movie->videoFormat->bmiHeader;
    const std::string bits = std::to_string(h.biBitCount) + "-bit";
    // The sign of the height tells the row order; only the two uncompressed kinds print it.
    const char* order = h.biHeight < 0 ? ", top-down" : ", bottom-up";
    const char* reduced = h.biBitCount > 8 ? ", reduced to 256 colours" : "";
    std::string kind;
    if (h.biCompression == BI_RGB) {
        kind = "uncompressed " + bits + order;
    } else if (h.biCompression == BI_BITFIELDS) {
        kind = "uncompressed " + bits + " bit fields" + order;
    } else if (h.biCompression == BI_RLE8) {
        kind = "run-length " + bits;
    } else {
        std::string name;
        for (int i = 0; i < 4; i++) {
            // The lowest byte comes first, so 0x64697663 reads "cvid"; bytes outside printable
            // ASCII become '?', keeping the line printable.
            char c = char(h.biCompression >> (8 * i));
            name += c >= ' ' && c <= '~' ? c : '?';
        }
        kind = "compression " + name + ", " + bits;
    }
    return "video " + kind + reduced + "\n";
}
