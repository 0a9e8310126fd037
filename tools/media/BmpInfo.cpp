/*
 * Puts a Windows bitmap's layout, and the BMP reader's refusals, into text for the command line.
 * The two public functions share no state: `BmpInfoLines` formats the fields of a picture that is
 * already open, while `ExplainReport` works on the report's text alone, so it also serves when no
 * picture could be opened. `Info` prints the first one's result, and `PrintReport` sends each
 * engine report through the second before printing it. The rewording depends on the exact wording
 * of the reader's messages.
 */
#include "tools/media/BmpInfo.h"

#include "media/BmpFormat.h"
#include "media/mImageBMP.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace {

const char* HeaderName(int32_t size) {
    switch (size) {
    case bmp::kInfoHeaderSize:
        return "BITMAPINFOHEADER";
    case bmp::kMaskHeaderSize:
        return "BITMAPV2INFOHEADER";
    case bmp::kAlphaMaskHeaderSize:
        return "BITMAPV3INFOHEADER";
    case bmp::kV4HeaderSize:
        return "BITMAPV4HEADER";
    case bmp::kV5HeaderSize:
        return "BITMAPV5HEADER";
    default:
        return "unknown";
    }
}

// "5-6-5 (red 0xf800, green 0x07e0, blue 0x001f)": the bits of each channel, then the masks.
std::string Masks(const mImageBMP& b) {
    const uint32_t* m = b.colorMasks;
    // Pads the masks to the pixel's own width: 4 hex digits cover 16 bits, 8 cover 32.
    const int digits = b.frameInfo->bitCount == 16 ? 4 : 8;
    char text[96];
    std::snprintf(text, sizeof text, "%d-%d-%d (red 0x%0*x, green 0x%0*x, blue 0x%0*x)",
                  std::popcount(m[0]), std::popcount(m[1]), std::popcount(m[2]), digits,
                  unsigned(m[0]), digits, unsigned(m[1]), digits, unsigned(m[2]));
    return text;
}

bool StartsWith(const std::string& text, const char* prefix) {
    // `compare` clips the length to the text, so a text shorter than the prefix simply does not
    // match.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

std::string BmpInfoLines(const mImageBitmap& image) {
    const auto* b = dynamic_cast<const mImageBMP*>(&image);
    // `Info` calls this for pictures of other formats too; the empty text then adds nothing to its
    // output.
    if (!b) return "";
    std::string out = "header " + std::to_string(b->headerSize) + " bytes (" +
                      HeaderName(b->headerSize) + ")\ncompression ";
    const int32_t bits = b->frameInfo->bitCount;
    switch (b->compression) {
    case bmp::kRle8:
        out += "run-length, 8 bits a pixel";
        break;
    case bmp::kRle4:
        out += "run-length, 4 bits a pixel";
        break;
    case bmp::kBitFields:
        out += "bit fields " + Masks(*b);
        break;
    default:
        out += "none";
        // Pixels of these two depths are split by masks even without bit fields, so the split is
        // told here as well.
        if (bits == 16 || bits == 32) out += ", " + Masks(*b);
        break;
    }
    out += std::string("\nrows ") + (b->topDown ? "top row first" : "bottom row first") + "\n";
    return out;
}

std::string ExplainReport(const char* caption, const std::string& message) {
    const std::string refused = "File type error:";
    if (!caption || std::strcmp(caption, "mImageBMP") != 0) return message;
    // Matches only the bare message: `PrintReport` has already cut the file name off its end.
    if (message == "File read error")
        return "the file ends before its picture does (File read error)";
    if (!StartsWith(message, refused.c_str())) return message;
    // Nothing is trimmed after the colon, so the prefixes below must match from the very next
    // character.
    const std::string kind = message.substr(refused.size());
    const char* takes = "; the reader takes Windows bitmaps of 1, 4, 8, 16, 24 and 32 bits per "
                        "pixel, uncompressed, run-length coded (4 and 8 bits) or with bit fields "
                        "(16 and 32 bits)";
    if (StartsWith(kind, "OS/2 bitmap"))
        return "it is an " + kind +
               ", which the reader does not read; it takes Windows bitmaps, whose headers are of "
               "40, 52, 56, 108 or 124 bytes";
    // The word before the first space names the format: "JPEG picture" gives "JPEG".
    if (StartsWith(kind, "JPEG picture") || StartsWith(kind, "PNG picture"))
        return "it is a bitmap file that holds a " + kind.substr(0, kind.find(' ')) +
               " picture instead of pixels, which the reader does not decode";
    if (StartsWith(kind, "unknown header"))
        return "its header (" + kind.substr(std::strlen("unknown header of ")) +
               ") is none that a Windows bitmap has: 40, 52, 56, 108 or 124 bytes";
    // Searched anywhere in the text, unlike its neighbours, so a kind containing these words is
    // answered here before the tests below see it.
    if (kind.find("bits per pixel") != std::string::npos)
        return "it is a bitmap of " + kind + takes;
    if (StartsWith(kind, "unknown compression"))
        return "its compression (number " + kind.substr(std::strlen("unknown compression ")) +
               ") is none the reader knows" + takes;
    if (StartsWith(kind, "run-length picture stored top row first"))
        return "it is a run-length bitmap stored top row first, which the format does not allow";
    if (StartsWith(kind, "not a Windows bitmap"))
        return "it is not a Windows bitmap (it does not begin with \"BM\")";
    if (StartsWith(kind, "a picture of no pixels"))
        return "its header gives the picture no pixels (a width or height of 0 or less)";
    if (StartsWith(kind, "too large") || StartsWith(kind, "pixels said"))
        return "its header makes the picture too large to read (its rows would lie past 2 GB)";
    // A kind not matched above is still quoted, so its detail reaches the user.
    return "the reader cannot read this bitmap (" + kind + ")";
}
