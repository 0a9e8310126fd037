// The screen-saver library's command line from any bytes: arguments split at NUL bytes, and the
// same bytes as one line. Whatever comes, the command is consistent: a preview names a window,
// a refusal says why.
#include "platform/scrnsave/command_line.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using pyxle::platform::scrnsave::Command;
using pyxle::platform::scrnsave::Mode;

void Check(const Command& command) {
    if (command.mode == Mode::Preview && !command.root && command.window == 0) std::abort();
    if (command.mode == Mode::Invalid && command.problem.empty()) std::abort();
    if (command.mode != Mode::Invalid && !command.problem.empty()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args{"pyxle"};
    size_t at = 0;
    for (size_t end; (end = bytes.find('\0', at)) != std::string::npos; at = end + 1)
        args.push_back(bytes.substr(at, end - at));
    args.push_back(bytes.substr(at));
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Check(pyxle::platform::scrnsave::ParseCommandLine(int(args.size()), argv.data()));
    Check(pyxle::platform::scrnsave::ParseCommandLine(bytes));
    pyxle::platform::scrnsave::ParseWindowId(bytes);
    return 0;
}
