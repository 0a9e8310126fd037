// Two processes (this one and a forked child) write the saver's settings into one registry file at
// the same time, round after round, and look at the file after each round of their own.
//
// What the registry offers: every change is a read-modify-write of the whole file under an
// exclusive lock of its folder, written to a synced temporary file renamed over the old one. So a
// reader always finds a complete file of one moment, no change of either writer is lost, and a
// value holds the last write of it (last writer wins per value, merged per file). A set of values
// written by several calls is not one change: the shared settings may hold one writer's speed and
// the other's counts, each of them whole.
//
// 100 rounds each in the everyday run, 1000 with PYXLE_SOAK=1.
#include "platform/registry.h"
#include "platform/registry/file.h"
#include "tests/platform/registry/RegistryTest.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/Soak.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using pyxle::platform::regfile::Hive;
using pyxle::platform::regfile::Key;
using pyxle::platform::regfile::ParseHive;

const char kSettingsKey[] = "Software\\Corvantis\\Pyxle";
const char* const kSettingNames[] = {"speed", "sprite 1 count", "sprite 2 count"};
constexpr int kWriters = 2;

int Rounds() {
    return SoakWanted() ? 1000 : 100;
}

// Each value written says who wrote it and in which round.
DWORD Tag(int writer, int round) {
    return DWORD(writer + 1) << 16 | DWORD(round);
}
int WriterOf(DWORD tag) {
    return int(tag >> 16) - 1;
}
int RoundOf(DWORD tag) {
    return int(tag & 0xFFFF);
}

// A key that only one writer writes, so that a lost change of it shows.
std::string OwnKey(int writer) {
    return std::string(kSettingsKey) + "\\writer " + std::to_string(writer);
}

std::string WriteValues(const std::string& keyPath, int writer, int round) {
    HKEY key = nullptr;
    LONG error = RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr,
                                 REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (error) return "RegCreateKeyExA answered " + std::to_string(error);
    for (const char* name : kSettingNames) {
        DWORD tag = Tag(writer, round);
        error = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&tag), 4);
        if (error) break;
    }
    RegCloseKey(key);
    return error ? "RegSetValueExA answered " + std::to_string(error) : std::string();
}

// The tags of the three settings in `key` as the file holds them, 0 for a value not there
// (when `missing` allows it); "" or what is wrong.
std::string TagsOf(const Key* key, DWORD tags[3], bool missing = false) {
    if (!key) return "the key is missing";
    for (int i = 0; i < 3; i++) {
        tags[i] = 0;
        const pyxle::platform::regfile::Value* v = key->Find(kSettingNames[i]);
        if (!v && missing) continue;
        if (!v) return std::string("\"") + kSettingNames[i] + "\" is missing";
        if (v->type != REG_DWORD || v->data.size() != 4)
            return std::string("\"") + kSettingNames[i] + "\" is no DWORD";
        std::memcpy(&tags[i], v->data.data(), 4);
    }
    return std::string();
}

// What one writer knows and checks of the file between its rounds.
class Observer {
public:
    Observer(std::string file, int writer, int rounds)
        : file(std::move(file)), writer(writer), rounds(rounds) {}

    // The file after this writer's round `round`: "" or what is wrong.
    std::string Check(int round) {
        std::string text = ReadText(file);
        if (text.empty()) return "the file is empty";
        Hive hive;
        if (!ParseHive(text, &hive)) return "the file does not parse:\n" + text;

        for (int w = 0; w < kWriters; w++) {
            const Key* key = hive.Find(OwnKey(w));
            if (!key && w != writer) continue; // the other has not begun
            // The other writer may be amid its first round.
            DWORD tags[3];
            if (std::string error = TagsOf(key, tags, w != writer); !error.empty())
                return OwnKey(w) + ": " + error + "\n" + text;
            for (int i = 0; i < 3; i++) {
                int r = RoundOf(tags[i]);
                if (tags[i] != 0 && (WriterOf(tags[i]) != w || r < 1 || r > rounds))
                    return OwnKey(w) + ": a value not of its writer\n" + text;
                // Written in order: a later value is of the same round or of the one before.
                if (i > 0 && (r > RoundOf(tags[i - 1]) || r + 1 < RoundOf(tags[i - 1])))
                    return OwnKey(w) + ": values of rounds far apart\n" + text;
                // Never older than what was seen before: a change lost to a stale rewrite.
                int& before = seen[{w, i}];
                if (r < before)
                    return OwnKey(w) + ": round " + std::to_string(r) + " after round " +
                           std::to_string(before) + "\n" + text;
                before = r;
                if (w == writer && r != round) return OwnKey(w) + ": not this round's values";
            }
        }

        // The shared settings: every one whole, of one writer or the other.
        DWORD tags[3];
        if (std::string error = TagsOf(hive.Find(kSettingsKey), tags); !error.empty())
            return std::string(kSettingsKey) + ": " + error + "\n" + text;
        for (DWORD tag : tags)
            if (WriterOf(tag) < 0 || WriterOf(tag) >= kWriters || RoundOf(tag) < 1 ||
                RoundOf(tag) > rounds)
                return std::string(kSettingsKey) + ": a value of no writer\n" + text;

        // The registry API reads the same file.
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, OwnKey(writer).c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS)
            return "RegOpenKeyExA found no key of this writer";
        DWORD tag = 0, size = 4;
        LONG error = RegQueryValueExA(key, "sprite 2 count", nullptr, nullptr,
                                      reinterpret_cast<BYTE*>(&tag), &size);
        RegCloseKey(key);
        if (error || tag != Tag(writer, round)) return "RegQueryValueExA read another value";
        return std::string();
    }

private:
    std::string file;
    int writer;
    int rounds;
    std::map<std::pair<int, int>, int> seen; // (writer, value) to the latest round seen
};

// All rounds of one writer: "" or the first thing that went wrong.
std::string RunWriter(const std::string& file, int writer, int rounds) {
    Observer observer(file, writer, rounds);
    for (int round = 1; round <= rounds; round++) {
        std::string error = WriteValues(kSettingsKey, writer, round);
        if (error.empty()) error = WriteValues(OwnKey(writer), writer, round);
        if (error.empty()) error = observer.Check(round);
        if (!error.empty())
            return "writer " + std::to_string(writer) + ", round " + std::to_string(round) + ": " +
                   error;
    }
    return std::string();
}

// The child runs writer 1 and tells its result through a pipe; this process runs writer 0.
// Both start when the child is ready.
class TwoWriters {
public:
    explicit TwoWriters(std::string file) : file(std::move(file)) {}

    void Run(int rounds) {
        int result[2], go[2];
        ASSERT_EQ(pipe(result), 0);
        ASSERT_EQ(pipe(go), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(result[0]);
            close(go[1]);
            char byte;
            std::string error =
                read(go[0], &byte, 1) == 1 ? RunWriter(file, 1, rounds) : std::string("no start");
            size_t done = 0;
            while (done < error.size()) {
                ssize_t n = write(result[1], error.data() + done, error.size() - done);
                if (n <= 0) break;
                done += size_t(n);
            }
            _exit(error.empty() ? 0 : 1);
        }
        close(result[1]);
        close(go[0]);
        EXPECT_EQ(write(go[1], "!", 1), 1);
        close(go[1]);
        EXPECT_EQ(RunWriter(file, 0, rounds), "");

        std::string childError;
        char buffer[4096];
        for (ssize_t n; (n = read(result[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            childError.append(buffer, size_t(n));
        }
        close(result[0]);
        EXPECT_EQ(childError, "");
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

private:
    std::string file;
};

// The file once both are done: each writer's own key of its last round, the shared settings of
// the last round of one writer or the other, nothing else.
void ExpectFinalFile(const std::string& file, int rounds) {
    std::string text = ReadText(file);
    Hive hive;
    ASSERT_TRUE(ParseHive(text, &hive)) << text;
    std::vector<std::string> keys;
    for (const Key& key : hive.Keys())
        if (key.written) keys.push_back(key.path);
    EXPECT_EQ(keys.size(), 3u) << text;
    for (int w = 0; w < kWriters; w++) {
        DWORD tags[3];
        ASSERT_EQ(TagsOf(hive.Find(OwnKey(w)), tags), "") << text;
        for (DWORD tag : tags) EXPECT_EQ(tag, Tag(w, rounds)) << text;
    }
    DWORD tags[3];
    ASSERT_EQ(TagsOf(hive.Find(kSettingsKey), tags), "") << text;
    for (DWORD tag : tags) EXPECT_TRUE(tag == Tag(0, rounds) || tag == Tag(1, rounds)) << text;
    EXPECT_EQ(hive.Find(kSettingsKey)->Values().size(), 3u) << text;
}

using RegistryWritersTest = TemporaryRegistryTest;

TEST_F(RegistryWritersTest, TwoProcessesWritingSettingsAtOnceAlwaysLeaveAWholeFile) {
    const int rounds = Rounds();
    TwoWriters(file).Run(rounds);
    ExpectFinalFile(file, rounds);
    // No temporary file left, nothing kept aside.
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"registry.reg"});
}

// Both find the file damaged: the first to write keeps it aside, with a report; the second
// then finds the good file, so the damaged one is kept once and nothing either wrote is lost.
TEST_F(RegistryWritersTest, DamagedFileIsKeptAsideOnceWhenTwoProcessesWriteAtOnce) {
    const std::string damaged = "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"speed\"=dword:zz\n";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
    testing::internal::CaptureStderr(); // the child's stderr too
    TwoWriters(file).Run(20);
    std::string reports = testing::internal::GetCapturedStderr();
    ExpectFinalFile(file, 20);
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"registry.reg", "registry.reg.bad"}));
    EXPECT_EQ(ReadText(file + ".bad"), damaged);
    EXPECT_EQ(reports, "pyxle: the registry file " + file + " could not be read; it is kept as " +
                           file + ".bad and a new one is started\n");
}

} // namespace
