/*
 * Implements the test helpers: temporary folders with their files, recognisable bytes and
 * collected message boxes. A folder or file that cannot be made aborts the whole test program.
 */
#include "tests/support/PlatformTest.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

TempDir::TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pyxle-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) std::abort();
    path_ = buffer.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    // With an error code given, a failed removal is not thrown from the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string file = path_ + "/" + name;
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) std::abort();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return file;
}

std::string TempDir::Write(const std::string& name, const std::string& text) const {
    return Write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> CountingBytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; i++) bytes[i] = uint8_t(i);
    return bytes;
}

std::vector<std::string> TakeReports() {
    std::vector<std::string> out;
    for (const RecordedMessageBox& box : TestMessageBoxes())
        out.push_back(box.caption + "|" + box.text);
    // Cleared only after copying, so the next call answers just the newer boxes.
    TestClearMessageBoxes();
    return out;
}
