/*
 * Checks how settings are defaulted, bounded, stored and reported, over a registry that some tests
 * replace with a file of their own. SetUp resets the platform and then names the settings key,
 * which later reads and writes use without being given it again. Some tests write and read through
 * the settings functions alone; others plant or inspect values with the registry API or as file
 * text, so that a matching mistake in reading and writing would still show.
 */
#include "platform/registry.h"
#include "platform/user.h"
#include "saver/Settings.h"
#include "tests/support/PlatformTest.h"

#include <cstdio>
#include <filesystem>

namespace {

class SettingsTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The key path outlives a call, and some tests change it, so it is named again before each
        // test and after the reset.
        SetSettingsKey(nullptr, kSettingsKeyPath);
    }

    // Stores raw bytes of any type under the settings key.
    static void Store(const char* name, DWORD type, std::vector<BYTE> bytes) {
        HKEY key;
        // Opens the key if it exists, so repeated calls add values side by side. A failed ASSERT
        // leaves only this helper: the calling test is marked failed but runs on.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKeyPath, 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, bytes.data(), DWORD(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    static bool KeyExists(const char* path) {
        HKEY key;
        // Opens without creating, so that asking does not make the key whose absence a test wants
        // to see.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
};

TEST_F(SettingsTest, FirstReadWithoutKeyCreatesItAndAnswersDefaults) {
    ASSERT_FALSE(KeyExists(kSettingsKeyPath));
    EXPECT_EQ(ReadSetting(kSpeedValue, kDefaultSpeed), 60);
    EXPECT_TRUE(KeyExists(kSettingsKeyPath));
    // The rule never answers a count below 0, so a -1 left over would show that an output was not
    // written.
    int32_t c1 = -1, c2 = -1;
    ReadSpriteCounts(&c1, &c2);
    EXPECT_EQ(c1, 1);
    EXPECT_EQ(c2, 7);
}

TEST_F(SettingsTest, FirstReadsWriteTheKeyAndNothingElse) {
    std::string file = TestUseTemporaryRegistry();
    ReadSetting(kSpeedValue, kDefaultSpeed);
    int32_t c1 = -1, c2 = -1;
    ReadSpriteCounts(&c1, &c2);
    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char text[256] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    // The whole file is compared: a read may create the key's section, but a default written under
    // it would add a line and fail here.
    EXPECT_EQ(std::string(text, n),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvantis\\Pyxle]\n\n");
}

// The section that the README and the manual page give users to paste.
TEST_F(SettingsTest, TheDocumentedSectionSetsAllThree) {
    std::string file = TestUseTemporaryRegistry();
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // A dword in this format is hexadecimal, so 00000050 reads as 80. The counts 2 and 6 sum to 8,
    // within the limit of 12, and so come back unchanged.
    std::fputs("REGEDIT4\n"
               "\n"
               "[HKEY_CURRENT_USER\\Software\\Corvantis\\Pyxle]\n"
               "\"speed\"=dword:00000050\n"
               "\"sprite 1 count\"=dword:00000002\n"
               "\"sprite 2 count\"=dword:00000006\n",
               f);
    std::fclose(f);
    EXPECT_EQ(ReadSetting(kSpeedValue, kDefaultSpeed), 80);
    int32_t c1 = -1, c2 = -1;
    ReadSpriteCounts(&c1, &c2);
    EXPECT_EQ(c1, 2);
    EXPECT_EQ(c2, 6);
}

TEST_F(SettingsTest, WrittenValuesReadBackUnbounded) {
    EXPECT_TRUE(WriteSetting(kSpeedValue, 500));
    EXPECT_TRUE(WriteSetting(kSprite1CountValue, -3));
    EXPECT_EQ(ReadSetting(kSpeedValue, kDefaultSpeed), 500); // bounded only where applied
    EXPECT_EQ(ReadSetting(kSprite1CountValue, 1), -3);

    // Looks past ReadSetting at the stored form, which must be a REG_DWORD of 4 bytes.
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKeyPath, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, value = 0, size = sizeof value;
    EXPECT_EQ(
        RegQueryValueExA(key, "speed", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
        ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(value, 500u);
}

TEST_F(SettingsTest, StoredBytesReadWhateverTheirType) {
    // Bytes count from the lowest up: 78 56 34 12 gives 0x12345678, and the letters 61 62 63 with
    // their closing 0 give 0x00636261.
    Store("four", REG_BINARY, {0x78, 0x56, 0x34, 0x12});
    Store("short", REG_BINARY, {0x34, 0x12});
    // Holds the number 1, so an answer of 9 can only be the default and not the value cut to its
    // low 4 bytes.
    Store("long", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0});
    Store("text", REG_SZ, {'a', 'b', 'c', 0});
    EXPECT_EQ(ReadSetting("four", 9), 0x12345678);
    EXPECT_EQ(ReadSetting("short", 9), 0x1234); // the low bytes only
    EXPECT_EQ(ReadSetting("long", 9), 9);       // longer than 4 bytes: the default
    EXPECT_EQ(ReadSetting("text", 9), 0x00636261);
    EXPECT_EQ(ReadSetting("missing", -9), -9);
}

TEST_F(SettingsTest, SpriteCountRule) {
    // The first count is held to 0..5 and the second to 0..12; if the sum then exceeds 12, both
    // are replaced by 1 and 7. Holding comes before summing: 6 and 7 become 5 and 7, which pass,
    // and two INT32_MAX never meet in an overflowing sum.
    struct Case {
        int32_t in1, in2, out1, out2;
    } cases[] = {
        {9, 20, 1, 7},    // (5, 12) sum to 17: the defaults
        {-3, 12, 0, 12},  // (0, 12) kept
        {5, 7, 5, 7},     // a sum of 12 is allowed
        {6, 7, 5, 7},     // held to 5 first, then the sum is 12
        {5, 8, 1, 7},     // 13
        {0, 0, 0, 0},     // no sprites at all
        {-100, -1, 0, 0}, // both below
        {INT32_MAX, INT32_MAX, 1, 7},
    };
    for (const Case& c : cases) {
        int32_t c1 = c.in1, c2 = c.in2;
        LimitSpriteCounts(&c1, &c2);
        EXPECT_EQ(c1, c.out1) << c.in1 << ", " << c.in2;
        EXPECT_EQ(c2, c.out2) << c.in1 << ", " << c.in2;
    }
}

TEST_F(SettingsTest, StoredCountsGoThroughTheRule) {
    ASSERT_TRUE(WriteSetting(kSprite1CountValue, 9));
    ASSERT_TRUE(WriteSetting(kSprite2CountValue, 20));
    int32_t c1, c2;
    // The stored 9 and 20 are held to 5 and 12, whose sum of 17 brings back the defaults.
    ReadSpriteCounts(&c1, &c2);
    EXPECT_EQ(c1, 1);
    EXPECT_EQ(c2, 7);
    ASSERT_TRUE(WriteSetting(kSprite1CountValue, -3));
    ASSERT_TRUE(WriteSetting(kSprite2CountValue, 12));
    ReadSpriteCounts(&c1, &c2);
    EXPECT_EQ(c1, 0);
    EXPECT_EQ(c2, 12);
}

TEST_F(SettingsTest, DamagedRegistryFileGivesDefaultsAndLosesNothing) {
    std::string file = TestUseTemporaryRegistry();
    ASSERT_FALSE(file.empty());
    const char damaged[] = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvantis\\Pyxle]\n"
                           "\"speed\"=dword:0000001\xff\x00zz\n[[[";
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Written by size because the text has a zero byte inside, where a string function would stop;
    // the 1 taken off is the literal's own terminator.
    std::fwrite(damaged, 1, sizeof damaged - 1, f);
    std::fclose(f);

    EXPECT_EQ(ReadSetting(kSpeedValue, kDefaultSpeed), 60);
    int32_t c1, c2;
    ReadSpriteCounts(&c1, &c2);
    EXPECT_EQ(c1, 1);
    EXPECT_EQ(c2, 7);
    // A write then starts afresh; the damaged file is kept aside, not lost.
    EXPECT_TRUE(WriteSetting(kSpeedValue, 30));
    EXPECT_EQ(ReadSetting(kSpeedValue, kDefaultSpeed), 30);
    EXPECT_TRUE(std::filesystem::exists(file + ".bad"));
}

TEST_F(SettingsTest, UnusableRegistryGivesDefaultsAndFailedWrites) {
    // Folders cannot be made under /proc, even by root, so the file can be neither read nor
    // created whoever runs the test.
    TestUseRegistryFile("/proc/pyxle-no-such-folder/registry.reg");
    EXPECT_EQ(ReadSetting(kSpeedValue, kDefaultSpeed), 60);
    EXPECT_FALSE(WriteSetting(kSpeedValue, 30));
}

TEST_F(SettingsTest, KeyPathAndWindowChooseTheKey) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "A class name longer than the forty characters kept";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SetSettingsKey(window, "Software\\Other");
    EXPECT_TRUE(WriteSetting(kSpeedValue, 20));
    EXPECT_TRUE(KeyExists("Software\\Other"));
    // Naming a key in SetUp does not create it; the first read or write does, and so far only the
    // other key has had one.
    EXPECT_FALSE(KeyExists(kSettingsKeyPath));
    SetSettingsKey(window, kSettingsKeyPath);
    // The 20 written under the other key must not show through here.
    EXPECT_EQ(ReadSetting(kSpeedValue, kDefaultSpeed), 60);
    DestroyWindow(window);
}

TEST_F(SettingsTest, NoKeyPathReadsDefaultsAndWritesNothing) {
    // Replaces the path from SetUp, so reads must answer the caller's default and writes must
    // report failure instead of using the earlier key.
    SetSettingsKey(nullptr, nullptr);
    EXPECT_EQ(ReadSetting(kSpeedValue, kDefaultSpeed), 60);
    EXPECT_FALSE(WriteSetting(kSpeedValue, 30));
    SetSettingsKey(nullptr, "");
    EXPECT_FALSE(WriteSetting(kSpeedValue, 30));
}

} // namespace
