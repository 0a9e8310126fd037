// Running the project's programs from a test: where they are, a shell command's status, and
// the bytes a program wrote.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The folder of the running test program, where the tools are built too.
inline std::string ProgramFolder() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string out(path, size_t(n));
    return out.substr(0, out.rfind('/'));
}

inline std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The command's exit status with its stderr written to `stderrPath`; -1 when it did not exit
// (a signal).
inline int Shell(const std::string& command, const std::string& stderrPath) {
    int status = std::system((command + " 2>" + stderrPath).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
// The same with its stderr discarded.
inline int Shell(const std::string& command) {
    return Shell(command, "/dev/null");
}
// The command's exit status, its stdout in `out` and its stderr in `said`, passed through
// files in `folder`.
inline int Shell(const std::string& command, const std::string& folder, std::string* out,
                 std::string* said) {
    const std::string text = folder + "/stdout", log = folder + "/stderr";
    int status = Shell(command + " >" + text, log);
    std::vector<uint8_t> a = ReadAll(text), b = ReadAll(log);
    out->assign(a.begin(), a.end());
    said->assign(b.begin(), b.end());
    return status;
}
