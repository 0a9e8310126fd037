// Reading a text file that names other files (a script's sounds, the pictures of render
// parameters) with the current folder the file's own, so that the names are found beside it.
#pragma once

#include "base/mFile.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

// The folder part of a path ("." when it has none), split where the system splits paths.
inline std::string FolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Runs read(stream) on the file opened as a text stream, in the file's folder, and goes back;
// false when the file cannot be opened (reported by the stream) or its folder entered or left
// (told under `program`'s name).
template <typename Read>
bool ReadInFolderOf(const char* program, const std::string& path, Read read) {
    mFile stream;
    if (stream.OpenFile(path.c_str(), 0) != 1) return false;
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    std::string folder = FolderOf(path);
    if (!error) std::filesystem::current_path(folder, error);
    if (error) {
        std::fprintf(stderr, "%s: %s: cannot look for the files it names in %s\n", program,
                     path.c_str(), folder.c_str());
        return false;
    }
    read(stream);
    std::filesystem::current_path(here, error);
    stream.Close();
    if (error) std::fprintf(stderr, "%s: cannot return to the folder it started in\n", program);
    return !error;
}
