/*
 * Drives the Windows-style registry calls against a temporary file and checks both their answers
 * and the text left on disk. The fixture's helpers open a handle, make one call and close it
 * again, so state passes from one helper call to the next through the registry and not through a
 * handle. Some tests go behind the API: they overwrite the file as another process would, damage
 * it, or point the registry at a different path. The file and folder members name the current
 * temporary registry, and a test that makes a new one must update both.
 */
#include "platform/registry.h"
#include "platform/registry/file.h"
#include "platform/registry/store.h"
#include "tests/platform/registry/RegistryTest.h"
#include "tests/support/PlatformTest.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The default key of the fixture's helpers. Some tests look for this exact spelling in the file's
// section line, so its case matters there although lookups ignore it.
const char kKey[] = "Software\\Corvantis\\Pyxle";

// Overwrites the file in place without the registry knowing, which is how the tests play another
// process or cause damage. Binary mode keeps NULs and line ends as given, and the temporary stream
// closes at the end of the statement, so the text can be read back at once.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// An environment variable set (or unset) for one test, put back afterwards.
class ScopedEnv {
public:
    // A null value unsets the variable, while an empty string sets it to empty. The two are
    // different cases for code that reads the environment.
    ScopedEnv(const char* name, const char* value) : name(name) {
        // The old value is copied before the change, because the pointer from getenv may no longer
        // hold it after setenv or unsetenv.
        if (const char* old = std::getenv(name)) before = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // An empty optional means the variable did not exist, so it is removed again instead of
        // being left behind as an empty one.
        if (before) {
            setenv(name, before->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // A copy would restore the variable a second time, possibly after a later scope had changed
    // it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must live as long as the object; string literals do.
    const char* name;
    std::optional<std::string> before;
};

// Adds short calls on one key to the temporary registry set up by the base class. Choose between
// GetDword and PeekDword with care: the first may write to the file, the second does not.
class RegistryTest : public TemporaryRegistryTest {
protected:
    // Opens the key when it exists and creates it otherwise, so calling it again is harmless. The
    // caller must close the handle. A failure is recorded but does not stop the test.
    HKEY Create(const char* path = kKey, REGSAM access = KEY_ALL_ACCESS) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  access, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }

    LONG SetDword(const char* name, DWORD value) {
        HKEY key = Create();
        LONG result = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                     sizeof value);
        // The result is held in a local so that closing the handle cannot hide an error of the
        // write.
        RegCloseKey(key);
        return result;
    }

    // The value as the saver reads it: into four bytes, nullopt on any failure.
    std::optional<DWORD> GetDword(const char* name) {
        // Reading goes through Create, so on a registry without the key this helper adds it and
        // writes the file.
        HKEY key = Create();
        // The size goes in as the room available, 4 bytes, and comes back as the size of the data.
        // A value longer than four bytes therefore fails and gives nullopt instead of a cut
        // number.
        DWORD value = 0, size = sizeof value;
        LONG result =
            RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS) return std::nullopt;
        return value;
    }

    // The same without creating the key, so without writing.
    std::optional<DWORD> PeekDword(const char* name) {
        HKEY key = nullptr;
        // A missing key ends here with nullopt and leaves the file alone, which lets tests look at
        // a damaged file without causing it to be replaced.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        DWORD value = 0, size = sizeof value;
        LONG result =
            RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS) return std::nullopt;
        return value;
    }
};

TEST_F(RegistryTest, EveryTypeReadsBackAsWritten) {
    // The cases include data with quotes, a backslash and NULs, and a value of no length at all,
    // which must be found again and not be taken for a missing one.
    const struct {
        const char* name;
        DWORD type;
        std::string data;
    } cases[] = {
        {"text", REG_SZ, std::string("hello \"you\" \\ there\0", 21)},
        {"", REG_SZ, std::string("the default\0", 12)},
        {"speed", REG_DWORD, std::string("\x3c\0\0\0", 4)},
        {"blob", REG_BINARY, std::string("\0\x01\xfe\xff", 4)},
        {"nothing", REG_BINARY, ""},
    };
    HKEY key = Create();
    for (const auto& c : cases)
        ASSERT_EQ(RegSetValueExA(key, c.name, 0, c.type,
                                 reinterpret_cast<const BYTE*>(c.data.data()),
                                 DWORD(c.data.size())),
                  ERROR_SUCCESS)
            << c.name;
    RegCloseKey(key);

    // A copy of the file elsewhere holds every value: they all come from the file.
    TempDir other;
    std::string copy = other.Write("copy.reg", ReadText(file));
    TestUseRegistryFile(copy);
    // The path is looked up anew after the switch, since the earlier handle belonged to the first
    // file and is closed.
    key = Create();
    for (const auto& c : cases) {
        // The size is set again for each value because the query overwrites it. Left over from a
        // shorter value, it would make the next longer one fail.
        DWORD type = 0, size = 64;
        BYTE data[64] = {};
        ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, data, &size), ERROR_SUCCESS)
            << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), c.data) << c.name;
    }
    RegCloseKey(key);
}

TEST_F(RegistryTest, QueryAnswersTheSizeAndRefusesSmallBuffers) {
    HKEY key = Create();
    ASSERT_EQ(RegSetValueExA(key, "name", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcdef"), 7),
              ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // A null buffer with a size pointer asks only how much room is needed: 7, that is six letters
    // and the NUL.
    EXPECT_EQ(RegQueryValueExA(key, "name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(type, DWORD(REG_SZ));

    // The filler makes a partial copy visible. If the failing query wrote even its first four
    // bytes, the comparison below would see them.
    char buffer[8] = "xxxxxxx";
    size = 4;
    EXPECT_EQ(
        RegQueryValueExA(key, "name", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
        ERROR_MORE_DATA);
    // Even when it refuses, the query reports the full size, so a caller can enlarge the buffer
    // and ask again.
    EXPECT_EQ(size, 7u);
    EXPECT_STREQ(buffer, "xxxxxxx"); // untouched

    // A buffer of exactly the data's size is enough. The NUL that ends the string is the stored
    // seventh byte and not one added by the query.
    size = 7;
    EXPECT_EQ(
        RegQueryValueExA(key, "name", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
        ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "abcdef");

    // With neither buffer nor size the call is a plain test of existence. A buffer without a size
    // is an error, because the call could not know how much it may write.
    EXPECT_EQ(RegQueryValueExA(key, "name", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "other", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(
        RegQueryValueExA(key, "name", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), nullptr),
        ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(RegistryTest, KeysAndValueNamesIgnoreCaseAndKeepTheirFirstSpelling) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    RegCloseKey(key);
    // The same path in other case must open the key just made. The disposition tells the two
    // outcomes apart, since the call succeeds either way.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\corvantis\\PYXLE", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
    DWORD one = 1;
    EXPECT_EQ(RegSetValueExA(key, "Speed", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);

    // Writes through a new handle and a third spelling. The number changes to 2 while the file
    // keeps "Speed", and the case-sensitive search for SPEED proves that no second entry was
    // added.
    EXPECT_EQ(SetDword("SPEED", 2), ERROR_SUCCESS);
    EXPECT_EQ(GetDword("speed"), 2u);
    std::string text = ReadText(file);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Corvantis\\Pyxle]"), std::string::npos);
    EXPECT_NE(text.find("\"Speed\"=dword:00000002"), std::string::npos);
    EXPECT_EQ(text.find("SPEED"), std::string::npos);
}

TEST_F(RegistryTest, FileIsReadableRegeditText) {
    // 60 is 0x3c, hence dword:0000003c below. The values stand in the order of these calls, with
    // the note last.
    EXPECT_EQ(SetDword("speed", 60), ERROR_SUCCESS);
    EXPECT_EQ(SetDword("sprite 1 count", 5), ERROR_SUCCESS);
    HKEY key = Create();
    ASSERT_EQ(RegSetValueExA(key, "note", 0, REG_SZ, reinterpret_cast<const BYTE*>("hi"), 3),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // Only the key made has a section: the keys above it are implied, as on import.
    EXPECT_EQ(ReadText(file), "REGEDIT4\n"
                              "\n"
                              "[HKEY_CURRENT_USER\\Software\\Corvantis\\Pyxle]\n"
                              "\"speed\"=dword:0000003c\n"
                              "\"sprite 1 count\"=dword:00000005\n"
                              "\"note\"=\"hi\"\n"
                              "\n");
}

TEST_F(RegistryTest, OpenFindsOnlyExistingKeys) {
    // Starts with a value other than null, so the check below proves that a failed open clears the
    // handle.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    RegCloseKey(Create());
    // This key was never created by name. It exists as the parent of the one Create made, and its
    // handle then serves as the base for opening the child by a relative path.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\corvantis", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    HKEY child = nullptr;
    EXPECT_EQ(RegOpenKeyExA(key, "pyxle", 0, KEY_READ, &child), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Closing a second time is answered with an error, so a closed handle is not mistaken for an
    // open one.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, RightsHandlesAndArgumentsAreChecked) {
    RegCloseKey(Create());
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    DWORD v = 1;
    // No value "a" exists, yet this handle's calls answer access denied and not file not found:
    // rights are checked before the value is looked up. The write-only handle below shows the same
    // for queries.
    EXPECT_EQ(RegSetValueExA(readOnly, "a", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(readOnly, "a"), ERROR_ACCESS_DENIED);
    HKEY child = nullptr;
    // Rights asked for in the call do not help: the parent handle itself must allow creating a
    // key, whatever access the new one would get.
    EXPECT_EQ(
        RegCreateKeyExA(readOnly, "new", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
        ERROR_ACCESS_DENIED);
    RegCloseKey(readOnly);

    HKEY writeOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &writeOnly), ERROR_SUCCESS);
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(writeOnly, "a", nullptr, nullptr, nullptr, &size),
              ERROR_ACCESS_DENIED);
    RegCloseKey(writeOnly);

    HKEY key = nullptr;
    // Only the current user's root can be written here, so creating a key under the machine's root
    // is denied even with a valid path.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(0x4444), "x", 0, KEY_READ, &key),
              ERROR_INVALID_HANDLE);
    // Leading, trailing and doubled backslashes each leave a key name empty, and a line break
    // could not stand in a section line of the file.
    for (const char* bad : {"\\a", "a\\", "a\\\\b", "a\nb"})
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, bad, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_INVALID_PARAMETER)
            << bad;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "a", 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "a", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              nullptr, nullptr),
              ERROR_INVALID_PARAMETER);
    key = Create();
    // Null data is refused when the size claims there is something to read, here 4 bytes.
    EXPECT_EQ(RegSetValueExA(key, "a", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExA(key, "a\nb", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
    // Two creations of "a" were refused for their arguments. The missing section shows that they
    // were turned down before anything was written.
    EXPECT_EQ(ReadText(file).find("[HKEY_CURRENT_USER\\a]"), std::string::npos);
}

TEST_F(RegistryTest, DeletedValuesAreGone) {
    EXPECT_EQ(SetDword("a", 1), ERROR_SUCCESS);
    EXPECT_EQ(SetDword("b", 2), ERROR_SUCCESS);
    HKEY key = Create();
    // Deletes in other case than the value was written in. The repeat then reports that nothing is
    // left, and "b" must survive.
    EXPECT_EQ(RegDeleteValueA(key, "A"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "a"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    EXPECT_EQ(GetDword("a"), std::nullopt);
    EXPECT_EQ(GetDword("b"), 2u);
}

TEST_F(RegistryTest, WritesReplaceTheFileAndLeaveNothingBehind) {
    EXPECT_EQ(SetDword("speed", 1), ERROR_SUCCESS);
    // A second name for the file as it is now: a rewrite in place would change it too.
    std::string before = ReadText(file);
    // A hard link shares the file's contents for as long as both names lead to the same file.
    // Replacing the file by a new one leaves the link with the old text, which is what the next
    // lines check.
    ASSERT_EQ(link(file.c_str(), (folder + "/old").c_str()), 0);
    EXPECT_EQ(SetDword("speed", 2), ERROR_SUCCESS);
    EXPECT_EQ(ReadText(folder + "/old"), before);
    EXPECT_NE(ReadText(file), before);
    // Exactly two names may remain, so a temporary file left over from either write would fail
    // here.
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"old", "registry.reg"}));
}

TEST_F(RegistryTest, ChangesOfAnotherProcessAreKept) {
    EXPECT_EQ(SetDword("speed", 1), ERROR_SUCCESS);
    HKEY key = Create(); // held open while the other process writes
    // The other process adds a value and a key of its own.
    {
        using namespace pyxle::platform::regfile;
        Hive hive;
        ASSERT_TRUE(ParseHive(ReadText(file), &hive));
        bool created = false;
        const uint8_t five[4] = {5, 0, 0, 0};
        // Adds to what was parsed from the current file, so "speed" stays in it and the later
        // checks can tell a merge from a loss.
        hive.Ensure(kKey, false, &created).Set("sprite 1 count", REG_DWORD, five, 4);
        hive.Ensure("Software\\Other", false, &created);
        WriteText(file, FormatHive(hive));
    }
    EXPECT_EQ(GetDword("sprite 1 count"), 5u);
    DWORD seven = 7;
    // This handle was opened before the other process wrote. Its write must build on the file as
    // it is now; starting from the contents at the time of opening would drop "sprite 1 count" and
    // the other key.
    EXPECT_EQ(
        RegSetValueExA(key, "sprite 2 count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&seven), 4),
        ERROR_SUCCESS);
    EXPECT_EQ(GetDword("speed"), 1u);
    EXPECT_EQ(GetDword("sprite 1 count"), 5u);
    EXPECT_EQ(GetDword("sprite 2 count"), 7u);
    EXPECT_NE(ReadText(file).find("[HKEY_CURRENT_USER\\Software\\Other]"), std::string::npos);

    // The other process empties the file: the open key comes back with the next change.
    WriteText(file, "REGEDIT4\n");
    // The handle's key is no longer in the file, yet the write succeeds and makes the key again.
    // Only "speed" comes back with it, with the value 7 given here.
    EXPECT_EQ(RegSetValueExA(key, "speed", 0, REG_DWORD, reinterpret_cast<BYTE*>(&seven), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(GetDword("speed"), 7u);
}

TEST_F(RegistryTest, WritersInTwoProcessesAtOnceLoseNothing) {
    const int kEach = 40;
    auto writeAll = [&](const char* prefix) {
        bool ok = true;
        // The loop goes on after a failure and remembers it in the flag, so one bad write does not
        // hide how the others fare.
        for (int i = 0; i < kEach; i++)
            ok &= SetDword((prefix + std::to_string(i)).c_str(), DWORD(i)) == ERROR_SUCCESS;
        return ok;
    };
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit so that it runs neither the rest of the test nor any cleanup
    // meant for the parent. Its exit code is the only report it gives.
    if (child == 0) _exit(writeAll("child ") ? 0 : 1);
    EXPECT_TRUE(writeAll("parent "));
    int status = 0;
    // The child must have finished before the values are counted, otherwise some of its 40 could
    // still be on the way.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int i = 0; i < kEach; i++) {
        // PeekDword is used so that checking the 80 values adds no writes of its own.
        EXPECT_EQ(PeekDword(("child " + std::to_string(i)).c_str()), DWORD(i)) << i;
        EXPECT_EQ(PeekDword(("parent " + std::to_string(i)).c_str()), DWORD(i)) << i;
    }
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"registry.reg"});
}

TEST_F(RegistryTest, DamagedFileReadsEmptyAndIsKeptAsideBeforeTheNextWrite) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"garbage", "not a registry\n\x01\x02"},
        {"broken value",
         "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Corvantis\\Pyxle]\n\"speed\"=dword:0x\n"},
        {"NUL bytes", std::string(64, '\0')},
        {"too large", "REGEDIT4\n;" + std::string(2 << 20, 'x') + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestResetPlatform();
        // Each case gets a new registry, and both members are set to it because the helpers and
        // the checks after the loop read them.
        file = TestUseTemporaryRegistry();
        folder = fs::path(file).parent_path().string();
        WriteText(file, c.text);
        // Reading alone finds no value and leaves the damaged bytes where they are. Only a write
        // may move the file.
        EXPECT_EQ(PeekDword("speed"), std::nullopt);
        EXPECT_EQ(ReadText(file), c.text);

        testing::internal::CaptureStderr();
        EXPECT_EQ(SetDword("speed", 9), ERROR_SUCCESS);
        // SetDword first creates the key and then sets the value, yet the text must match as a
        // whole, so the damage is reported once and not for each step.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "pyxle: the registry file " + file + " could not be read; it is kept as " + file +
                      ".bad and a new one is started\n");
        EXPECT_EQ(ReadText(file + ".bad"), c.text);
        EXPECT_EQ(GetDword("speed"), 9u);
        pyxle::platform::regfile::Hive hive;
        // The replacement must be well-formed in itself, not just readable for the one value asked
        // for.
        EXPECT_TRUE(pyxle::platform::regfile::ParseHive(ReadText(file), &hive));
    }
    // A second damage keeps the first backup.
    WriteText(file, "damaged again");
    // The file is still that of the last case, which already has a .bad beside it. The new backup
    // therefore takes the next free name, .bad.1.
    EXPECT_EQ(SetDword("speed", 10), ERROR_SUCCESS);
    EXPECT_EQ(ReadText(file + ".bad.1"), "damaged again");
    EXPECT_EQ(FolderNames(folder),
              (std::vector<std::string>{"registry.reg", "registry.reg.bad", "registry.reg.bad.1"}));
}

// A folder where the file should be cannot be read, by root either.
TEST_F(RegistryTest, UnreadableFileReadsEmptyAndIsKeptAside) {
    ASSERT_EQ(std::remove(file.c_str()), 0);
    ASSERT_TRUE(fs::create_directory(file));
    // Something inside makes the folder non-empty, so it cannot simply be removed or replaced by a
    // rename, and it shows afterwards that the folder was moved with its contents.
    WriteText(file + "/inside", "kept");
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetDword("speed"), std::nullopt); // creates the key, so writes
    // The blank after .bad matters: it rules out a numbered name such as .bad.1.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("kept as " + file + ".bad "),
              std::string::npos);
    EXPECT_EQ(SetDword("count", 4), ERROR_SUCCESS);
    EXPECT_EQ(GetDword("count"), 4u);
    // After the two writes a real file stands where the folder was.
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(ReadText(file + ".bad/inside"), "kept");
}

// A file where the folder should be cannot be written into, by root either.
TEST_F(RegistryTest, FolderThatCannotBeWrittenFailsTheWrite) {
    EXPECT_EQ(SetDword("speed", 3), ERROR_SUCCESS);
    std::string blocker = folder + "/not-a-folder";
    WriteText(blocker, "a file");
    // The parent in this path is a regular file, so neither a folder nor a file can be made below
    // it.
    TestUseRegistryFile(blocker + "/registry.reg");
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_CANTWRITE);
    // The failed creation must not leave the key in memory either, where later reads would find
    // values that were never saved.
    EXPECT_EQ(PeekDword("speed"), std::nullopt);
    EXPECT_EQ(ReadText(blocker), "a file");
    // The file of before is as it was.
    TestUseRegistryFile(file);
    EXPECT_EQ(GetDword("speed"), 3u);
}

TEST_F(RegistryTest, NoFileMeansNoValuesAndNoWrites) {
    TestUseRegistryFile("");
    HKEY key = nullptr;
    // Without a file, creating is denied, while opening reports that the key is not there: reads
    // behave as on an empty registry, and only changes fail.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    DWORD v = 1;
    // Writes straight to the root handle, which needs no opening, so the refusal cannot come from
    // a missing key.
    EXPECT_EQ(RegSetValueExA(HKEY_CURRENT_USER, "a", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
              ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, ValueTooLargeForTheFileIsRefused) {
    EXPECT_EQ(SetDword("speed", 3), ERROR_SUCCESS);
    std::string before = ReadText(file);
    // 600 * 1024 is 614,400 bytes. At about three characters a byte, such as "ab,", the text would
    // reach some 1.8 million characters.
    std::vector<BYTE> big(600 * 1024, 0xAB); // fits in memory, not in the file as hex
    HKEY key = Create();
    EXPECT_EQ(RegSetValueExA(key, "big", 0, REG_BINARY, big.data(), DWORD(big.size())),
              ERROR_NOT_ENOUGH_MEMORY);
    // The claimed size is far beyond the buffer's real 614,400 bytes, so it must be refused by its
    // number alone, before any of the data is read.
    EXPECT_EQ(RegSetValueExA(key, "big", 0, REG_BINARY, big.data(), 0xFFFFFFFFu),
              ERROR_NOT_ENOUGH_MEMORY);
    RegCloseKey(key);
    // The key already existed when the text was saved in `before`, so Create added nothing, and an
    // equal text means that neither refused value left a trace.
    EXPECT_EQ(ReadText(file), before);
}

TEST_F(RegistryTest, UserFileFollowsXdgConfigHome) {
    TempDir home;
    ScopedEnv homeVar("HOME", home.path().c_str());
    using pyxle::platform::regstore::UserFilePath;
    {
        // An absolute path is taken as it is, and the folder need not exist: only the name is
        // worked out here.
        ScopedEnv xdg("XDG_CONFIG_HOME", "/somewhere/config");
        EXPECT_EQ(UserFilePath(), "/somewhere/config/pyxle/registry.reg");
    }
    // An empty, a relative and an unset variable all fall back to .config below HOME. The cast
    // gives the null the same type as the literals, which the loop's list needs.
    for (const char* ignored : {"", "relative/config", static_cast<const char*>(nullptr)}) {
        ScopedEnv xdg("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(UserFilePath(), home.path() + "/.config/pyxle/registry.reg");
    }

    // A real run makes the folders, private to the user.
    std::string config = home.path() + "/config";
    ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());
    // The environment must be in place before this call, as the path is derived from it. Neither
    // the config folder nor the one below it exists yet, so the first write has to make both.
    pyxle::platform::regstore::UseUserFile();
    EXPECT_EQ(SetDword("speed", 8), ERROR_SUCCESS);
    EXPECT_EQ(GetDword("speed"), 8u);
    EXPECT_NE(ReadText(config + "/pyxle/registry.reg").find("dword:00000008"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat((config + "/pyxle").c_str(), &st), 0);
    // The mask keeps only the permission bits and drops the file type. 0700 gives the owner full
    // access and everyone else none.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RegistryTest, AfterResetTestsGetAHiveOfTheirOwn) {
    EXPECT_EQ(SetDword("speed", 8), ERROR_SUCCESS);
    TempDir home;
    // HOME and XDG_CONFIG_HOME both lead into an empty folder, so a registry that fell back to the
    // user's own place after the reset would leave something there to be found.
    ScopedEnv homeVar("HOME", home.path().c_str());
    ScopedEnv xdg("XDG_CONFIG_HOME", (home.path() + "/config").c_str());
    TestResetPlatform();
    EXPECT_EQ(GetDword("speed"), std::nullopt); // not the file of before
    EXPECT_EQ(SetDword("speed", 9), ERROR_SUCCESS);
    EXPECT_EQ(GetDword("speed"), 9u);
    EXPECT_TRUE(fs::is_empty(home.path())); // nothing where a real run keeps its hive
    // The member still holds the old path because this test does not update it, which is what lets
    // it check that the reset removed that folder.
    EXPECT_FALSE(fs::exists(folder));       // the temporary hive of before is gone
}

} // namespace
