// Reading a text file that names other files (a script's sounds, the pictures of render
// parameters) with the current folder the file's own, so that the names are found beside it.
#pragma once

#include "base/mFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// The folder part of a path ("." when it has none).
inline std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Runs read(stream) on the file opened as a text stream, in the file's folder, and goes back;
// false when the file cannot be opened (reported by the stream) or its folder entered or left
// (told under `program`'s name).
template <typename Read>
bool ReadInFolderOf(const char* program, const std::string& path, Read read) {
    mFile stream;
    if (stream.OpenFile(path.c_str(), 0) != 1) return false;
    int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string folder = FolderOf(path);
    if (here < 0 || ::chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "%s: %s: cannot look for the files it names in %s\n", program,
                     path.c_str(), folder.c_str());
        if (here >= 0) ::close(here);
        return false;
    }
    read(stream);
    bool back = ::fchdir(here) == 0;
    ::close(here);
    stream.Close();
    if (!back) std::fprintf(stderr, "%s: cannot return to the folder it started in\n", program);
    return back;
}
