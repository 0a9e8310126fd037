// Fixture for the registry tests: a registry file of the test's own in a temporary folder, the
// whole text of a file, and the names in a folder.
#pragma once

#include "platform/testing.h"
#include "tests/support/PlatformTest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class TemporaryRegistryTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        file = TestUseTemporaryRegistry();
        ASSERT_FALSE(file.empty());
        folder = std::filesystem::path(file).parent_path().string();
    }

    std::string file, folder;
};
