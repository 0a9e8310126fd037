// Base fixture: every test starts and ends with a fresh platform and a manual clock.
#pragma once

#include "platform/testing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestResetPlatform();
        TestUseManualClock(1000);
    }
    void TearDown() override { TestResetPlatform(); }
};

// A folder of its own for a test's files, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes `bytes` to a file of that name in the folder; answers its path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::string Write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

// Bytes 0, 1, 2, ... 255, 0, 1, ... : every offset can be recognised by its value.
std::vector<uint8_t> CountingBytes(size_t n);

// The message boxes shown so far as "caption|text", then forgotten.
std::vector<std::string> TakeReports();
