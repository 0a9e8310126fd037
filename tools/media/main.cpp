// pyxle-media: what the engine's readers make of a file.
//   pyxle-media info FILE                 format, size, frames, delay, depth
//   pyxle-media frames FILE OUT           every frame as OUT/frame-NNN.png
//   pyxle-media frames --raw FILE OUT     every frame as packed RGB24 in the one file OUT
// Frames are drawn as the engine draws them, into an 8-bit bitmap, and coloured with the
// picture's palette. The engine's reports are printed to stderr; failures exit with 1.
#include "base/mObject.h"
#include "graphics/mBitmap.h"
#include "media/mImageAVI.h"
#include "media/mImageFlic.h"
#include "platform/user.h"
#include "tools/media/PngFile.h"
#include "tools/media/Sound.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: pyxle-media info FILE\n"
                 "       pyxle-media frames [--raw] FILE OUT\n"
                 "       %s\n",
                 kPlayUsage);
    return 2;
}

// Whether the engine reported an error.
bool gReportedError = false;

// The engine's reports, printed to stderr as they come instead of shown as message boxes.
int32_t PrintReport(int32_t severity, const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    if (severity == kSeverityError) gReportedError = true;
    return IDOK;
}

std::string TagText(uint32_t tag) {
    std::string out;
    for (int i = 0; i < 4; i++) {
        char c = char(tag >> (8 * i));
        if (c != '\0' && c != ' ') out += c;
    }
    return out;
}

// The picture over the file, opened and at frame 0; null when the reader refused it.
std::unique_ptr<mImageBitmap> OpenPicture(const char* path) {
    std::string name = path;
    bool avi = name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".avi") == 0;
    std::unique_ptr<mImageBitmap> image;
    image = avi ? std::unique_ptr<mImageBitmap>(new mImageAVI) : std::make_unique<mImageFlic>();
    if (image->OpenFile(path, 0) != 1 || image->Open() != 1) return nullptr;
    return image;
}

int Info(const char* path) {
    if (IsWaveFile(path)) return SoundInfo(path);
    std::unique_ptr<mImageBitmap> image = OpenPicture(path);
    if (!image) return 1;
    const FrameInfo& f = *image->frameInfo;
    std::printf("format %s\nsize %dx%d\nframes %d\ndelay %d ms\ndepth %d\n",
                TagText(image->imageInfo->tag).c_str(), f.width, f.height, image->imageInfo->frames,
                f.delayMs, f.bitCount * f.planes);
    return 0;
}

// Calls `sink`(frame, rgb) for frames 0 .. frames - 1; false when one cannot be decoded.
template <typename Sink> bool EachFrame(mImageBitmap& image, Sink sink) {
    const FrameInfo& f = *image.frameInfo;
    mBitmap target;
    if (target.Create(f.width, -f.height, 8) != 1 || image.SetTarget(&target) != 1) return false;
    bool ok = true;
    std::vector<uint8_t> rgb(size_t(f.width) * size_t(f.height) * 3);
    for (int32_t k = 0; k < image.imageInfo->frames && ok; k++) {
        if (k > 0 && image.SeekFrame(k, 0) != k) ok = false;
        if (ok && image.Draw(0, 0, nullptr) != k) ok = false;
        if (!ok) break;
        const BitmapInfo& b = *target.info;
        uint8_t* out = rgb.data();
        for (int32_t y = 0; y < f.height; y++) {
            for (int32_t x = 0; x < f.width; x++) {
                const RGBQUAD& c = f.palette[b.topRow[y * b.rowStep + x]];
                *out++ = c.rgbRed;
                *out++ = c.rgbGreen;
                *out++ = c.rgbBlue;
            }
        }
        ok = sink(k, rgb);
    }
    image.SetTarget(nullptr);
    return ok;
}

int FramesRaw(const char* path, const std::string& out) {
    std::unique_ptr<mImageBitmap> image = OpenPicture(path);
    if (!image) return 1;
    FILE* file = std::fopen(out.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "pyxle-media: %s: %s\n", out.c_str(), std::strerror(errno));
        return 1;
    }
    bool ok = EachFrame(*image, [&](int32_t, const std::vector<uint8_t>& rgb) {
        return std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
    });
    if (std::fclose(file) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "pyxle-media: %s: frames not written\n", out.c_str());
    return ok ? 0 : 1;
}

// The folder and any missing folders above it.
bool MakeFolder(const std::string& path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        if (::mkdir(path.substr(0, at).c_str(), 0777) != 0 && errno != EEXIST) return false;
    return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

int FramesPng(const char* path, const std::string& out) {
    std::unique_ptr<mImageBitmap> image = OpenPicture(path);
    if (!image) return 1;
    if (!MakeFolder(out)) {
        std::fprintf(stderr, "pyxle-media: %s: %s\n", out.c_str(), std::strerror(errno));
        return 1;
    }
    const FrameInfo& f = *image->frameInfo;
    bool ok = EachFrame(*image, [&](int32_t k, const std::vector<uint8_t>& rgb) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%03d.png", int(k));
        if (WritePng(out + name, f.width, f.height, rgb)) return true;
        std::fprintf(stderr, "pyxle-media: %s%s: not written\n", out.c_str(), name);
        return false;
    });
    return ok ? 0 : 1;
}

int Run(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "play") == 0) return PlaySound(argc - 2, argv + 2);
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return Info(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "frames") == 0) return FramesPng(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "frames") == 0 && std::strcmp(argv[2], "--raw") == 0)
        return FramesRaw(argv[3], argv[4]);
    return Usage();
}

} // namespace

int main(int argc, char** argv) {
    SetReportSink(PrintReport);
    int status = Run(argc, argv);
    // An error the engine reported fails the run even where the reader carried on.
    if (gReportedError && status == 0) status = 1;
    return status;
}
