// Command-line modes: the first letter decides; a preview reads a decimal window handle.
#include "platform/scrnsave/command_line.h"

#include <limits>

namespace pyxle::platform::scrnsave {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A decimal handle, then nothing but blanks; 0 when there is none or it overflows.
uintptr_t ReadHandle(const std::string& line, size_t at) {
    while (at < line.size() && (IsBlank(line[at]) || line[at] == ':')) at++;
    uintptr_t value = 0;
    size_t digits = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; at++, digits++) {
        uintptr_t digit = uintptr_t(line[at] - '0');
        if (value > (std::numeric_limits<uintptr_t>::max() - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    if (digits == 0) return 0;
    while (at < line.size() && IsBlank(line[at])) at++;
    return at == line.size() ? value : 0;
}

} // namespace

Command ParseCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc && argv && argv[i]; i++) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return ParseCommandLine(line);
}

Command ParseCommandLine(const std::string& line) {
    size_t at = 0;
    while (at < line.size() && (IsBlank(line[at]) || line[at] == '-' || line[at] == '/')) at++;
    if (at == line.size()) return Command{Mode::ConfigureNoOwner, 0};
    switch (line[at]) {
    case 's':
    case 'S':
        return Command{Mode::FullScreen, 0};
    case 'c':
    case 'C':
        return Command{Mode::Configure, 0};
    case 'a':
    case 'A':
        return Command{Mode::ChangePassword, 0};
    case 'p':
    case 'P':
    case 'l':
    case 'L': {
        uintptr_t window = ReadHandle(line, at + 1);
        return window ? Command{Mode::Preview, window} : Command{Mode::Invalid, 0};
    }
    default:
        return Command{Mode::Invalid, 0};
    }
}

} // namespace pyxle::platform::scrnsave
