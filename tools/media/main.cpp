// pyxle-media: what the engine's readers make of a file.
//   pyxle-media info FILE                 format, size, frames, delay, depth
//   pyxle-media frames FILE OUT           every frame as OUT/frame-NNN.png
//   pyxle-media frames --raw FILE OUT     every frame as packed RGB24 in the one file OUT
//   pyxle-media info|frames --render PARAMS ...
//                                         the render-list image that PARAMS describes, for FILE
// Options may stand before or after the operands; "--" ends them. Frames are drawn as the
// engine draws them, into an 8-bit bitmap, and coloured with the picture's palette; a DCX's
// pages each at its own size, a render list's frames at the size of its largest. The
// engine's reports are printed to stderr as "pyxle-media: FILE: message", each once; a
// failure ends with status 1, and the frames written before it are kept and counted.
#include "base/mObject.h"
#include "engine/mImageRenderList.h"
#include "graphics/mBitmap.h"
#include "media/mImagePCX.h"
#include "platform/user.h"
#include "platform/vfw_avcodec.h"
#include "tools/common/OpenFailure.h"
#include "tools/common/ReadInFolder.h"
#include "tools/media/AviInfo.h"
#include "tools/media/BmpInfo.h"
#include "tools/media/OpenPicture.h"
#include "tools/media/PngFile.h"
#include "tools/media/Sound.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr char kUsage[] =
    "usage: pyxle-media info FILE | info --render PARAMS\n"
    "       pyxle-media frames [--raw] FILE OUT | frames [--raw] --render PARAMS OUT\n"
    "       pyxle-media play FILE.wav [--passes N]\n"
    "  info FILE            what the reader finds: format, size, frames, delay, depth\n"
    "  frames FILE FOLDER   every frame as FOLDER/frame-NNN.png\n"
    "  frames --raw FILE OUT\n"
    "                       every frame as packed 24-bit RGB in the one file OUT\n"
    "                       (a DCX file's pages each at its own size)\n"
    "  --render PARAMS      instead of FILE: the frames that the render parameters in PARAMS\n"
    "                       cut from other pictures (named beside PARAMS), each at the\n"
    "                       top-left of a picture of the largest frame's size\n"
    "  play FILE.wav [--passes N]\n"
    "                       plays the sound N times (1 by default; 0: endlessly)\n"
    "  -h, --help           this text\n";

int Usage() {
    std::fputs(kUsage, stdout);
    return 0;
}

int Refuse(const std::string& problem) {
    std::fprintf(stderr, "pyxle-media: %s\n%s", problem.c_str(), kUsage);
    return 1;
}

// Whether the engine reported an error.
bool gReportedError = false;
// The file the engine is reading, which its reports name (cut short).
std::string gReading;
std::set<std::string> gReported;

// The engine's reports, printed to stderr as they come instead of shown as message boxes: the
// file's name in full, then the message without the shortened name the engine appends to it.
// A report the engine repeats is printed once.
int32_t PrintReport(int32_t severity, const char* caption, const char* text) {
    std::string message = text ? text : "";
    std::string detail = ":" + gReading.substr(0, 40);
    if (!gReading.empty() && message.size() > detail.size() &&
        message.compare(message.size() - detail.size(), detail.size(), detail) == 0)
        message.resize(message.size() - detail.size());
    message = ExplainReport(caption, message);
    if (severity != kSeverityError) message = "warning: " + message;
    if (gReported.insert(message).second) {
        std::fprintf(stderr, "pyxle-media: %s%s%s\n", gReading.c_str(),
                     gReading.empty() ? "" : ": ", message.c_str());
    }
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

// Whether the picture is a render list, whose frames differ in size.
bool IsRenderList(const mImageBitmap& image) {
    return image.imageInfo->tag == mImageRenderList::kTag;
}
// The size of the pictures written: a render list's largest frame, else the frame's size.
int32_t PictureWidth(const mImageBitmap& image) {
    return IsRenderList(image) ? image.imageInfo->imageWidth : image.frameInfo->width;
}
int32_t PictureHeight(const mImageBitmap& image) {
    return IsRenderList(image) ? image.imageInfo->imageHeight : image.frameInfo->height;
}

// The render parameters of the file PARAMS given with --render; empty without the option.
std::string gRenderParameters;

// The render-list image that the parameters describe, at frame 0; null when they make no
// frame (told) or when the reader reported an error.
Picture OpenRenderList(const char* path) {
    Picture image(new mImageRenderList());
    auto* list = static_cast<mImageRenderList*>(image.get());
    bool reportedBefore = gReportedError;
    int32_t read = 0;
    if (!ReadInFolderOf("pyxle-media", path,
                        [&](mFile& text) { read = list->ReadRenderParameters(&text); }))
        return nullptr;
    // A line the reader refused (a bad rectangle, a file it cannot read) fails the command.
    if (read != 1 || gReportedError != reportedBefore) return nullptr;
    if (image->imageInfo->frames == 0) {
        std::fprintf(stderr, "pyxle-media: %s: the render parameters make no frame\n", path);
        return nullptr;
    }
    image->SeekFrame(0, 0);
    return image;
}

// The picture over the file (or the render list of --render), opened and at frame 0, its
// reports told under the file's name; null when the reader refused it.
Picture OpenReported(const char* path) {
    gReading = path;
    if (!gRenderParameters.empty()) return OpenRenderList(path);
    bool reportedBefore = gReportedError;
    return OpenPicture(path, [&] { return gReportedError != reportedBefore; });
}

// Whether the picture is a DCX file, whose pages (PCX pictures) may differ in size and depth.
bool IsDcx(const mImageBitmap& image) {
    return dynamic_cast<const mImageDCX*>(&image) != nullptr;
}

// The pages' values: the one value when all agree, else each in turn and what differs,
// "37x23, 64x40 (pages differ in size)".
std::string Listed(const std::vector<std::string>& values, const char* what) {
    if (std::all_of(values.begin(), values.end(), [&](const auto& v) { return v == values[0]; }))
        return values[0];
    std::string out;
    for (const std::string& v : values) out += (out.empty() ? "" : ", ") + v;
    return out + " (pages differ in " + what + ")";
}

int Info(const char* path) {
    if (gRenderParameters.empty() && IsWaveFile(path)) {
        gReading = path;
        return SoundInfo(path);
    }
    Picture image = OpenReported(path);
    if (!image) return 1;
    const FrameInfo& f = *image->frameInfo;
    const int32_t delay = f.delayMs;
    // A DCX's pages are read one by one: each has a size and depth of its own.
    const bool dcx = IsDcx(*image);
    std::vector<std::string> sizes, depths;
    int status = 0;
    for (int32_t k = 0; k < (dcx ? image->imageInfo->frames : 1); k++) {
        bool reportedBefore = gReportedError;
        if (k > 0 && (image->SeekFrame(k, 0) != k || gReportedError != reportedBefore)) {
            if (gReportedError == reportedBefore)
                std::fprintf(stderr, "pyxle-media: %s: %s\n", path, WhyNotDecoded(k).c_str());
            status = 1;
            break;
        }
        sizes.push_back(std::to_string(PictureWidth(*image)) + "x" +
                        std::to_string(PictureHeight(*image)));
        depths.push_back(std::to_string(f.bitCount * f.planes));
    }
    std::printf("format %s\nsize %s\nframes %d\ndelay %d ms\ndepth %s\n",
                dcx ? "DCX" : TagText(image->imageInfo->tag).c_str(), Listed(sizes, "size").c_str(),
                image->imageInfo->frames, delay, Listed(depths, "depth").c_str());
    std::fputs(BmpInfoLines(*image).c_str(), stdout);
    std::fputs(AviInfoLines(*image).c_str(), stdout);
    return status;
}

// What became of the frames.
struct Written {
    int32_t frames = 0;  // handed to the sink and written
    bool decoded = true; // false: a frame could not be decoded
    bool written = true; // false: the sink could not write a frame
};

// The 8-bit bitmap a frame is drawn into and the RGB picture it becomes, resized to each
// frame's picture size.
struct Canvas {
    mBitmap target;
    std::vector<uint8_t> rgb;
    int32_t width = -1, height = -1; // -1: not made yet

    // Makes the canvas width x height, the reader's target; false when it cannot be made
    // (reported or told).
    bool Fit(mImageBitmap& image, int32_t w, int32_t h) {
        if (w == width && h == height) return true;
        width = height = -1;
        if (target.Create(w, -h, 8) != 1) return false;
        try {
            rgb.resize(size_t(w) * size_t(h) * 3);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "pyxle-media: %s: %dx%d is too large to convert to RGB here\n",
                         gReading.c_str(), int(w), int(h));
            return false;
        }
        if (image.SetTarget(&target) != 1) return false;
        width = w;
        height = h;
        return true;
    }
};

// Calls `sink`(frame, width, height, rgb) for frames 0 .. frames - 1 until one cannot be
// decoded or written. A render list's frames are drawn at the top-left of a picture of its
// largest frame's size; other frames, a DCX's pages among them, each at its own size.
template <typename Sink> Written EachFrame(mImageBitmap& image, Sink sink) {
    Written result;
    const FrameInfo& f = *image.frameInfo;
    const bool list = IsRenderList(image);
    Canvas canvas;
    for (int32_t k = 0; k < image.imageInfo->frames; k++) {
        bool reportedBefore = gReportedError;
        bool moved = (k == 0 || image.SeekFrame(k, 0) == k) && gReportedError == reportedBefore;
        if (moved && !canvas.Fit(image, PictureWidth(image), PictureHeight(image))) {
            result.decoded = false;
            break;
        }
        const int32_t width = canvas.width, height = canvas.height;
        if (moved && list)
            canvas.target.FillRects(0, std::array{RECT{0, 0, width, height}}.data(), 1);
        if (!moved || image.Draw(0, 0, nullptr) < 0 || gReportedError != reportedBefore) {
            if (gReportedError == reportedBefore)
                std::fprintf(stderr, "pyxle-media: %s: %s\n", gReading.c_str(),
                             WhyNotDecoded(k).c_str());
            result.decoded = false;
            break;
        }
        // Pictures without colours of their own (deeper than 8 bits) are drawn in the target's.
        const RGBQUAD* colors = f.palette ? f.palette : canvas.target.info->colors;
        const BitmapInfo& b = *canvas.target.info;
        uint8_t* out = canvas.rgb.data();
        for (int32_t y = 0; y < height; y++) {
            for (int32_t x = 0; x < width; x++) {
                const RGBQUAD& c = colors[b.topRow[y * b.rowStep + x]];
                *out++ = c.rgbRed;
                *out++ = c.rgbGreen;
                *out++ = c.rgbBlue;
            }
        }
        if (!sink(k, width, height, canvas.rgb)) {
            result.written = false;
            break;
        }
        result.frames++;
    }
    // A refused target stays recorded in the reader: it is let go on every path.
    image.SetTarget(nullptr);
    return result;
}

// Tells what was kept of OUT after a failure; answers the exit status.
int TellKept(const std::string& out, const Written& written, int32_t frames) {
    if (written.decoded && written.written) return 0;
    if (written.frames > 0)
        std::fprintf(stderr,
                     "pyxle-media: %s: holds the first %d of %d frames, those before the failure\n",
                     out.c_str(), int(written.frames), int(frames));
    return 1;
}

int FramesRaw(const char* path, const std::string& out) {
    Picture image = OpenReported(path);
    if (!image) return 1;
    FILE* file = std::fopen(out.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "pyxle-media: %s: %s\n", out.c_str(), std::strerror(errno));
        return 1;
    }
    int error = 0;
    Written written =
        EachFrame(*image, [&](int32_t, int32_t, int32_t, const std::vector<uint8_t>& rgb) {
            if (std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size()) return true;
            error = errno;
            return false;
        });
    if (std::fclose(file) != 0 && written.written) {
        error = errno;
        written.written = false;
    }
    if (!written.written) {
        // A frame may be cut short: nothing of the file is kept.
        std::remove(out.c_str());
        std::fprintf(stderr, "pyxle-media: %s: %s; the file is removed\n", out.c_str(),
                     std::strerror(error));
        return 1;
    }
    if (!written.decoded && written.frames == 0) {
        std::remove(out.c_str());
        return 1;
    }
    return TellKept(out, written, image->imageInfo->frames);
}

// The folder and any missing folders above it; an empty text when it stands, else why not.
std::string MakeFolder(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!error && !std::filesystem::is_directory(path, error))
        error = std::make_error_code(std::errc::not_a_directory);
    return error ? error.message() : std::string();
}

int FramesPng(const char* path, const std::string& out) {
    Picture image = OpenReported(path);
    if (!image) return 1;
    if (std::string problem = MakeFolder(out); !problem.empty()) {
        std::fprintf(stderr, "pyxle-media: %s: %s\n", out.c_str(), problem.c_str());
        return 1;
    }
    Written written = EachFrame(
        *image, [&](int32_t k, int32_t width, int32_t height, const std::vector<uint8_t>& rgb) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%03d.png", int(k));
            if (WritePng(out + name, width, height, rgb)) return true;
            std::remove((out + name).c_str());
            std::fprintf(stderr, "pyxle-media: %s%s: not written\n", out.c_str(), name);
            return false;
        });
    return TellKept(out, written, image->imageInfo->frames);
}

int Run(int argc, char** argv) {
    // play parses its own options.
    if (argc >= 2 && std::strcmp(argv[1], "play") == 0) return PlaySound(argc - 2, argv + 2);
    bool raw = false;
    std::vector<std::string> operands;
    bool options = true;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            return Usage();
        } else if (options && a == "--raw") {
            raw = true;
        } else if (options && (a == "--render" || a.rfind("--render=", 0) == 0)) {
            if (a == "--render" && i + 1 >= argc) return Refuse("--render needs a PARAMS file");
            gRenderParameters = a == "--render" ? argv[++i] : a.substr(9);
            if (gRenderParameters.empty()) return Refuse("--render needs a PARAMS file");
        } else if (options && a.size() > 1 && a[0] == '-') {
            return Refuse("unknown option \"" + a + "\"");
        } else {
            operands.push_back(a);
        }
    }
    if (operands.empty()) return Refuse("no command given");
    const std::string command = operands[0];
    // With --render, the parameter file stands in for FILE.
    const bool render = !gRenderParameters.empty();
    if (render) operands.insert(operands.begin() + 1, gRenderParameters);
    if (command == "info") {
        if (raw) return Refuse("--raw is an option of frames");
        if (operands.size() != 2)
            return Refuse(render ? "info --render PARAMS takes no FILE" : "info takes one FILE");
        return Info(operands[1].c_str());
    }
    if (command == "frames") {
        if (operands.size() != 3)
            return Refuse(render ? "frames --render PARAMS takes an OUT"
                                 : "frames takes a FILE and an OUT");
        return raw ? FramesRaw(operands[1].c_str(), operands[2])
                   : FramesPng(operands[1].c_str(), operands[2]);
    }
    return Refuse("unknown command \"" + command + "\"");
}

} // namespace

int main(int argc, char** argv) {
#ifdef PYXLE_HAVE_AVCODEC
    UseAvcodecDecompressor();
#endif
    SetReportSink(PrintReport);
    int status = Run(argc, argv);
    // An error the engine reported fails the run even where the reader carried on.
    if (gReportedError && status == 0) status = 1;
    return status;
}
