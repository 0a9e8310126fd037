// Command-line modes: a Windows mode by its first letter, then the options of an XScreenSaver
// hack, which may also stand alone.
#include "platform/scrnsave/command_line.h"

#include <cctype>
#include <limits>
#include <vector>

namespace pyxle::platform::scrnsave {
namespace {

using Arguments = std::vector<std::string>;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The match is exact and minds the case, unlike the mode letters: "/h" is not help and ends as an
// unknown mode.
bool IsHelp(const std::string& a) {
    return a == "--help" || a == "-help" || a == "-h" || a == "/?" || a == "-?";
}

bool IsRoot(const std::string& a) {
    return a == "--root" || a == "-root";
}

bool IsWindowIdOption(const std::string& a) {
    return a == "--window-id" || a == "-window-id";
}

// "--window-id=ID" or "-window-id=ID": the length of the part before the id, else 0.
size_t WindowIdPrefix(const std::string& a) {
    for (const char* prefix : {"--window-id=", "-window-id="}) {
        std::string p = prefix;
        // Neither prefix is empty, so 0 is free to mean "no match". "--window-id=77" gives 12, and
        // the id starts at that index.
        if (a.compare(0, p.size(), p) == 0) return p.size();
    }
    return 0;
}

// Besides sorting arguments, this keeps a Windows mode from swallowing an option that follows it
// as its window id.
bool IsHackOption(const std::string& a) {
    return IsRoot(a) || IsWindowIdOption(a) || WindowIdPrefix(a) != 0;
}

bool OnlySeparators(const std::string& a) {
    return a.find_first_not_of("-/") == std::string::npos;
}

// Callers assign or return the result whole, so a mode or window taken from earlier arguments does
// not survive an error.
Command Invalid(std::string problem) {
    Command command;
    command.mode = Mode::Invalid;
    command.problem = std::move(problem);
    return command;
}

std::string Quoted(const std::string& text) {
    return '"' + text + '"';
}

// Sets `command` to a preview in the window `text` names; false (and Invalid) when it names none.
bool TakeWindowId(const std::string& text, Command* command) {
    // ParseWindowId answers 0 for text it cannot read, so the id "0" is refused as well.
    uintptr_t window = ParseWindowId(text);
    if (!window) {
        *command = Invalid(Quoted(text) + " is not a window id");
        return false;
    }
    command->mode = Mode::Preview;
    command->window = window;
    // An earlier --root is undone here, so that the last window named counts.
    command->root = false;
    return true;
}

// The Windows mode at args[at]; answers the index of the first argument after it.
size_t ReadWindowsMode(const Arguments& args, size_t at, Command* command) {
    const std::string& word = args[at];
    // Parse has skipped arguments made of separators alone, so there is a character to find and
    // `rest` is not empty. "/p:1234" becomes "p:1234", then the letter 'p' and the rest ":1234".
    std::string rest = word.substr(word.find_first_not_of("-/"));
    char letter = char(std::tolower(static_cast<unsigned char>(rest[0])));
    rest.erase(0, 1);
    at++;
    switch (letter) {
    // Whatever follows the letter is ignored for 's' and 'c', so "/screen" is full screen too.
    case 's':
        command->mode = Mode::FullScreen;
        return at;
    case 'c':
        command->mode = Mode::Configure;
        return at;
    case 'a':
        // The window of the password change follows; the change involves the program in nothing.
        command->mode = Mode::ChangePassword;
        // A separate id, as in "/a 1234", is stepped over, or Parse would report it as unexpected.
        // With "/a1234" the id is attached and the next argument is left alone.
        if (rest.empty() && at < args.size() && !IsHackOption(args[at])) at++;
        return at;
    case 'p':
    case 'l': {
        bool colon = !rest.empty() && rest[0] == ':';
        if (colon) rest.erase(0, 1);
        // Without a colon the letter must be followed by a digit or by nothing: "/p1234" is a
        // preview, "/print" an unknown mode.
        if (!colon && !rest.empty() && !std::isdigit(static_cast<unsigned char>(rest[0]))) {
            *command = Invalid("unknown mode " + Quoted(word));
            return at;
        }
        // This takes "/p :1234". For a lone ":" the rest stays empty and the argument after it is
        // used, so "/p : 1234" works too.
        if (rest.empty() && at < args.size() && args[at][0] == ':') {
            rest = args[at++].substr(1);
        }
        if (rest.empty()) {
            if (at == args.size() || IsHackOption(args[at])) {
                *command = Invalid(Quoted(word) + " needs a window id");
                return at;
            }
            rest = args[at++];
        }
        // The result can be dropped, because a failure leaves Mode::Invalid in `command`, which
        // Parse checks on return.
        TakeWindowId(rest, command);
        return at;
    }
    default:
        *command = Invalid("unknown mode " + Quoted(word));
        return at;
    }
}

Command Parse(const Arguments& args) {
    // Help is looked for in all arguments before anything else is judged, so "/p -h" prints the
    // usage instead of complaining about the id.
    for (const std::string& a : args)
        if (IsHelp(a)) return Command{Mode::Help, 0, false, {}};
    size_t at = 0;
    while (at < args.size() && OnlySeparators(args[at])) at++;
    Command command{Mode::ConfigureNoOwner, 0, false, {}};
    if (at == args.size()) return command;
    // An option that comes first must not reach ReadWindowsMode, which would take the 'w' of
    // "--window-id" for a mode letter.
    if (!IsHackOption(args[at])) {
        at = ReadWindowsMode(args, at, &command);
        if (command.mode == Mode::Invalid) return command;
    }
    // What an XScreenSaver hack takes, also after a Windows mode; the last window counts.
    while (at < args.size()) {
        const std::string& a = args[at++];
        if (IsRoot(a)) {
            command.mode = Mode::Preview;
            // A window from an earlier argument is dropped: "/p 1234 --root" ends as a preview on
            // the root window.
            command.window = 0;
            command.root = true;
        } else if (IsWindowIdOption(a)) {
            if (at == args.size()) return Invalid(Quoted(a) + " needs a window id");
            // The next argument is taken as the id whatever it looks like, so "--window-id --root"
            // fails with "--root" named as no window id.
            if (!TakeWindowId(args[at++], &command)) return command;
        } else if (size_t prefix = WindowIdPrefix(a)) {
            if (!TakeWindowId(a.substr(prefix), &command)) return command;
        } else {
            // A second Windows mode ends here too: "/s /c" is an error, not a change of mode.
            return Invalid("unexpected argument " + Quoted(a));
        }
    }
    return command;
}

} // namespace

// The whole text must be digits of the base, with no sign or blank. "0x4d2" runs 4, then 4 * 16 +
// 13 = 77, then 77 * 16 + 2 = 1234.
uintptr_t ParseWindowId(const std::string& text) {
    unsigned base = 10;
    size_t at = 0;
    // A bare "0x" is too short for this branch and fails as decimal at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        at = 2;
    }
    if (at == text.size()) return 0;
    uintptr_t value = 0;
    for (; at < text.size(); at++) {
        char c = char(std::tolower(static_cast<unsigned char>(text[at])));
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else
            return 0;
        // The test comes before the multiplication, which would wrap around unnoticed: value *
        // base + digit fits exactly when value is at most (max - digit) / base.
        if (value > (std::numeric_limits<uintptr_t>::max() - digit) / base) return 0;
        value = value * base + digit;
    }
    return value;
}

// Reading starts after the program path and stops at a null entry; a null `argv` counts as no
// arguments. Each argument is kept whole, blanks inside included.
Command ParseCommandLine(int argc, char** argv) {
    Arguments args;
    for (int i = 1; i < argc && argv && argv[i]; i++) {
        std::string a = argv[i];
        // An argument of blanks only says nothing, as on a joined command line.
        if (a.find_first_not_of(" \t\r\n") != std::string::npos) args.push_back(a);
    }
    return Parse(args);
}

// The line holds no program path: its first word is already an argument. Quotes have no special
// meaning, so blanks split words inside them too.
Command ParseCommandLine(const std::string& line) {
    Arguments args;
    for (size_t at = 0; at < line.size();) {
        while (at < line.size() && IsBlank(line[at])) at++;
        size_t end = at;
        while (end < line.size() && !IsBlank(line[end])) end++;
        // Trailing blanks leave `end` equal to `at`, and no empty argument is added; the parsing
        // code reads first characters without checking for one.
        if (end > at) args.push_back(line.substr(at, end - at));
        at = end;
    }
    return Parse(args);
}

// The text is a literal that callers must not free. It repeats by hand what Parse accepts, so a
// change to one needs the other.
const char* UsageText() {
    return "usage: pyxle [/s | /p ID | /c | /a ID] [--window-id ID | --root]\n"
           "  /s                 the screen saver, full screen until a key, a click or a move\n"
           "  /p ID, /l ID       a preview inside the X window ID; input does not end it\n"
           "  /c                 the settings (no argument does the same)\n"
           "  /a ID              says that the saver password is your account's own, changed\n"
           "                     with passwd\n"
           "  --window-id ID, -window-id ID\n"
           "                     as /p ID, the way XScreenSaver hacks take it\n"
           "  --root, -root      a preview on the window in XSCREENSAVER_WINDOW, else on the\n"
           "                     root window\n"
           "  -h, --help         this text\n"
           "Window ids are decimal (4202305) or hexadecimal with 0x (0x401f41); xwininfo\n"
           "prints the id of the window you click on. Of several window options the last\n"
           "counts, so XScreenSaver may append --window-id to any of the above.\n";
}

} // namespace pyxle::platform::scrnsave
