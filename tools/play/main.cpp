// pyxle-play: pictures as sprites on a black stage, driven by sprite scripts.
//   pyxle-play [--script SCRIPT]... [--render PARAMS]... [--size WIDTHxHEIGHT] [FILE...]
// Each FILE and each --render PARAMS (the frames that render parameters cut from other
// pictures) is one sprite, in the order given; the n-th --script drives the n-th of them.
// Options may come before or after the files. A key or closing the window ends it (status 0); a
// picture that cannot be read or a script that cannot be compiled shows the engine's reports and
// ends it with status 1.
#include "platform/display.h"
#include "platform/vfw_avcodec.h"
#include "tools/play/Player.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kDefaultWidth = 640;
constexpr int32_t kDefaultHeight = 480;
constexpr int32_t kMaxSide = 8192;

const char kUsage[] =
    "usage: pyxle-play [--script SCRIPT]... [--render PARAMS]... [--size WIDTHxHEIGHT] [FILE...]\n"
    "Shows each FILE (a FLIC, BMP, PCX or DCX picture) as a sprite on a black stage, looping\n"
    "through its frames, or driven by a sprite script: the n-th --script drives the n-th\n"
    "sprite. A key or closing the window ends it.\n"
    "\n"
    "  -s, --script SCRIPT   a sprite script: the n-th drives the n-th sprite\n"
    "  -r, --render PARAMS   a sprite of the frames that the render parameters in PARAMS\n"
    "                        cut from other pictures (named beside PARAMS); a --script of\n"
    "                        the same file holds the parameters first, then the script\n"
    "      --size WxH        the stage's size (default 640x480, at least the largest FILE)\n"
    "  -h, --help            this text\n";

struct Options {
    std::vector<std::string> files;
    std::vector<bool> renders; // per file: it holds render parameters
    std::vector<std::string> scripts;
    int32_t width = kDefaultWidth;
    int32_t height = kDefaultHeight;
    bool help = false;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "pyxle-play: %s\nTry 'pyxle-play --help'.\n", message.c_str());
    return 1;
}

// A side of 1 to kMaxSide pixels, all of `text` up to `end`.
bool ReadSide(const char* text, const char* end, int32_t* side) {
    if (text == end || end - text > 5) return false;
    int32_t n = 0;
    for (const char* p = text; p < end; p++) {
        if (*p < '0' || *p > '9') return false;
        n = n * 10 + (*p - '0');
    }
    if (n < 1 || n > kMaxSide) return false;
    *side = n;
    return true;
}

bool ReadSize(const char* text, Options* options) {
    const char* x = std::strchr(text, 'x');
    return x && ReadSide(text, x, &options->width) &&
           ReadSide(x + 1, x + std::strlen(x), &options->height);
}

// Empty when the arguments are good, else what is wrong with them.
std::string ReadOptions(int argc, char** argv, Options* options) {
    bool operandsOnly = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (operandsOnly || arg.empty() || arg[0] != '-' || arg == "-") {
            options->files.push_back(arg);
            options->renders.push_back(false);
            continue;
        }
        if (arg == "--") {
            operandsOnly = true;
        } else if (arg == "-h" || arg == "--help") {
            options->help = true;
        } else if (arg == "-s" || arg == "--script" || arg == "--size" || arg == "-r" ||
                   arg == "--render") {
            if (i + 1 >= argc) return "option '" + arg + "' needs a value";
            const char* value = argv[++i];
            if (arg == "--size") {
                if (!ReadSize(value, options)) return "bad size '" + std::string(value) + "'";
            } else if (arg == "-r" || arg == "--render") {
                if (!*value) return "an empty render-parameter file name";
                options->files.push_back(value);
                options->renders.push_back(true);
            } else {
                options->scripts.push_back(value);
            }
        } else if (arg.rfind("--render=", 0) == 0) {
            if (arg.size() == 9) return "an empty render-parameter file name";
            options->files.push_back(arg.substr(9));
            options->renders.push_back(true);
        } else if (arg.rfind("--script=", 0) == 0) {
            options->scripts.push_back(arg.substr(9));
        } else if (arg.rfind("--size=", 0) == 0) {
            if (!ReadSize(arg.c_str() + 7, options)) return "bad size '" + arg.substr(7) + "'";
        } else {
            return "unknown option '" + arg + "'";
        }
    }
    if (options->help) return "";
    if (options->files.empty()) return "no FILE or --render PARAMS to show";
    if (options->scripts.size() > options->files.size())
        return "more scripts than sprites: each --script drives one FILE or --render";
    for (const std::string& s : options->scripts)
        if (s.empty()) return "an empty script name";
    return "";
}

} // namespace

int main(int argc, char** argv) {
#ifdef PYXLE_HAVE_AVCODEC
    UseAvcodecDecompressor();
#endif
    Options options;
    std::string problem = ReadOptions(argc, argv, &options);
    if (!problem.empty()) return Fail(problem);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Reports show as message boxes on the display, and on stderr for a terminal.
    if (!pyxle::platform::UseDisplayBackend()) return 1;
    play::InstallReportSink();

    std::vector<play::SpriteSource> sources;
    for (size_t i = 0; i < options.files.size(); i++)
        sources.push_back({options.files[i], i < options.scripts.size() ? options.scripts[i] : "",
                           options.renders[i]});
    play::Player player;
    if (!player.Load(sources)) return 1;
    std::string title = "pyxle-play: " + options.files[0];
    if (!player.Run(options.width, options.height, title)) return 1;
    return play::ErrorReports() == 0 ? 0 : 1;
}
