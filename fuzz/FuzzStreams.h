// The two kinds of stream a fuzz input is read through: the bytes in a block of memory of
// exactly their size, and the same bytes as a file.
#pragma once

#include "base/mFile.h"
#include "platform/testing.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

class FuzzStreams {
public:
    FuzzStreams(const uint8_t* data, size_t size) : memory_(new uint8_t[size ? size : 1]) {
        std::memcpy(memory_.get(), data, size);
        size_ = size;
        static const TempFile file;
        path_ = &file.path;
        FILE* f = std::fopen(path_->c_str(), "wb");
        if (!f || (size && std::fwrite(data, 1, size, f) != size)) std::abort();
        std::fclose(f);
    }

    // Opens `stream` on the memory block or on the file.
    void Open(mFile& stream, bool file) {
        if (file) {
            if (stream.OpenFile(path_->c_str(), 0) != 1) std::abort();
        } else {
            stream.OpenMemory(memory_.get(), int32_t(size_));
        }
    }

private:
    // One file in TMPDIR for every input of the run, removed when the program ends (returning
    // from main or calling exit).
    struct TempFile {
        TempFile() {
            const char* tmp = std::getenv("TMPDIR");
            path = std::string(tmp && *tmp ? tmp : "/tmp") + "/pyxle-fuzz-XXXXXX";
            int fd = mkstemp(path.data());
            if (fd < 0) std::abort();
            ::close(fd);
        }
        ~TempFile() { std::remove(path.c_str()); }
        TempFile(const TempFile&) = delete;
        TempFile& operator=(const TempFile&) = delete;
        std::string path;
    };

    std::unique_ptr<uint8_t[]> memory_;
    size_t size_;
    const std::string* path_;
};
