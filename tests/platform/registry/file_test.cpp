/*
 * Checks the text form of a registry hive in both directions: FormatHive turns a Hive into
 * REGEDIT4 text, and ParseHive fills a Hive from text or answers false. The tests build keys
 * through Ensure and Set, or parse literal text, then look the results up through Find and compare
 * raw bytes, so type, length and terminating NULs all count. Strict output is compared as a whole
 * string, while input is tried in looser spellings and in a long table of malformed ones. No test
 * here touches a file on disk or shares a Hive with another test.
 */
#include "platform/registry/file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace pyxle::platform::regfile;

// The length comes from the view, so a NUL in the data survives only when the caller passes a
// std::string built with an explicit length. A plain literal would be cut at its first NUL.
std::vector<uint8_t> Bytes(std::string_view s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// A missing key and a missing value both give null, so a caller that needs to tell them apart must
// call Find on the hive itself. The result points into the hive and must not outlive it.
const Value* FindValue(Hive& hive, std::string_view key, std::string_view name) {
    Key* k = hive.Find(key);
    return k ? k->Find(name) : nullptr;
}

TEST(RegistryFileTest, WritesReadableText) {
    Hive hive;
    bool created = false;
    Key& key = hive.Ensure("Software\\Corvantis\\Pyxle", false, &created);
    EXPECT_TRUE(created);
    // DWORD data is stored low byte first: the bytes 3c 00 00 00 are the number 0x0000003c, which
    // the text shows with its high digits first as dword:0000003c.
    const uint8_t speed[4] = {0x3c, 0, 0, 0};
    key.Set("speed", REG_DWORD, speed, 4);
    // The size counts the terminating NUL: seven characters (a, space, backslash, space, quote, b,
    // quote) and one NUL make 8. In the text the NUL is dropped, while the backslash and both
    // quotes each gain a backslash.
    key.Set("", REG_SZ, reinterpret_cast<const uint8_t*>("a \\ \"b\""), 8);
    const uint8_t blob[3] = {0x01, 0xab, 0xff};
    key.Set("blob", REG_BINARY, blob, 3);
    // A type without a readable form of its own is written as hex with the type number in
    // brackets. REG_MULTI_SZ is 7, so these three bytes become hex(7):61,00,00, with both NULs
    // kept.
    key.Set("list", REG_MULTI_SZ, reinterpret_cast<const uint8_t*>("a\0\0"), 3);
    // Comparing the whole text also pins the order, which is that of the Set calls and not
    // alphabetical, and the blank line that closes the section.
    EXPECT_EQ(FormatHive(hive), "REGEDIT4\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\Corvantis\\Pyxle]\n"
                                "\"speed\"=dword:0000003c\n"
                                "@=\"a \\\\ \\\"b\\\"\"\n"
                                "\"blob\"=hex:01,ab,ff\n"
                                "\"list\"=hex(7):61,00,00\n"
                                "\n");
}

TEST(RegistryFileTest, ValuesOfEveryFormReadBackUnchanged) {
    // The data is a std::string rather than a char pointer so that it can carry NULs and an exact
    // length.
    struct Case {
        const char* name;
        DWORD type;
        std::string data;
    };
    // Several entries do not fit the plain form of their type: a REG_SZ with no NUL, with a NUL
    // inside or with a line break, and a REG_DWORD of two bytes. They must still come back with
    // the same type and the same bytes, neither padded nor trimmed.
    const Case cases[] = {
        {"string", REG_SZ, std::string("text\0", 5)},
        {"empty string", REG_SZ, std::string("\0", 1)},
        {"string without its NUL", REG_SZ, "abc"},
        {"string with a line break", REG_SZ, std::string("a\nb\0", 4)},
        {"string with a NUL inside", REG_SZ, std::string("a\0b\0", 4)},
        {"high bytes", REG_SZ, std::string("\xe9\xff\0", 3)},
        {"dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
        {"short dword", REG_DWORD, std::string("\x01\x02", 2)},
        {"binary", REG_BINARY, std::string("\0\x01\x80\xff", 4)},
        {"empty binary", REG_BINARY, ""},
        {"none", REG_NONE, "x"},
        {"odd type", 0x12345678, "y"},
        {"long binary", REG_BINARY, std::string(300, '\x5a')},
    };
    Hive hive;
    bool created = false;
    Key& key = hive.Ensure("K", false, &created);
    for (const Case& c : cases)
        key.Set(c.name, c.type, reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size());
    std::string text = FormatHive(hive);

    // Parsing goes into a second hive, so nothing found below can be left over from the one that
    // was formatted.
    Hive read;
    ASSERT_TRUE(ParseHive(text, &read)) << text;
    for (const Case& c : cases) {
        const Value* v = FindValue(read, "K", c.name);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->type, c.type) << c.name;
        EXPECT_EQ(v->data, Bytes(c.data)) << c.name;
    }
    // Formatting what was parsed gives the same text again, so loading and saving a file without a
    // change does not alter it.
    EXPECT_EQ(FormatHive(read), text);
    // Long hex runs go on over lines of a readable width.
    size_t start = 0;
    // The step to end + 1 relies on the text ending in a newline, as FormatHive's does. The
    // 300-byte value is what tests the limit: at about three characters a byte it needs some 900
    // characters, far more than one line of 80.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        EXPECT_LE(end - start, 80u);
        start = end + 1;
    }
}

TEST(RegistryFileTest, ReadsWhatPeopleWrite) {
    // One text gathers the liberties that must be accepted: a byte order mark, CRLF line ends, a
    // comment, blanks around a section and an equals sign, a root in lower case, a dword with
    // fewer than eight digits, hex continued on an indented line, and a last line without a line
    // end.
    std::string text = "\xEF\xBB\xBFREGEDIT4\r\n"
                       "; settings\r\n"
                       "\r\n"
                       "  [hkey_current_user\\Software\\Pyxle]  \r\n"
                       "\"Speed\" = dword:3c\r\n"
                       "\"blob\"=hex:01, 02,\\\r\n"
                       "    03\r\n"
                       "\"speed\"=dword:0000003d\r\n" // the later one wins
                       "[HKEY_CURRENT_USER\\SOFTWARE\\pyxle]\r\n"
                       "@=\"default\"\r\n"
                       "[HKEY_CURRENT_USER]\r\n"
                       "\"top\"=\"\"";
    Hive hive;
    ASSERT_TRUE(ParseHive(text, &hive));
    Key* key = hive.Find("software\\PYXLE");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->path, "Software\\Pyxle"); // as first written
    // Three values remain from four lines, because the second section names the same key in other
    // case and "speed" is the same value as "Speed".
    ASSERT_EQ(key->Values().size(), 3u);
    EXPECT_EQ(key->Values()[0].name, "Speed");
    // The later line replaces only the data: 0x3c becomes 0x3d, while the value keeps its first
    // position and its first spelling.
    EXPECT_EQ(key->Values()[0].data, (std::vector<uint8_t>{0x3d, 0, 0, 0}));
    EXPECT_EQ(key->Values()[1].data, Bytes("\x01\x02\x03"));
    EXPECT_EQ(key->Find("")->data, Bytes(std::string("default\0", 8)));
    ASSERT_NE(FindValue(hive, "", "TOP"), nullptr);
    // The parent exists without a section of its own, and is written without one.
    ASSERT_NE(hive.Find("Software"), nullptr);
    EXPECT_FALSE(hive.Find("Software")->written);
    EXPECT_EQ(FormatHive(hive).find("[HKEY_CURRENT_USER\\Software]"), std::string::npos);
}

TEST(RegistryFileTest, RefusesTextItDoesNotUnderstand) {
    // Apart from the header cases, each text starts with a good header and breaks a single rule,
    // so a refusal can be traced to that rule. The oversized text would be a legal comment line,
    // but its header, semicolon and line ends add 11 bytes to kMaxFileBytes.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"no header", "[HKEY_CURRENT_USER\\A]\n"},
        {"other header", "Windows Registry Editor\n"},
        {"only a byte order mark", "\xEF\xBB\xBF"},
        {"missing bracket", "REGEDIT4\n[HKEY_CURRENT_USER\\A\n"},
        {"other root", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n"},
        {"root prefix only", "REGEDIT4\n[HKEY_CURRENT_USERS]\n"},
        {"empty key name", "REGEDIT4\n[HKEY_CURRENT_USER\\A\\\\B]\n"},
        {"trailing backslash", "REGEDIT4\n[HKEY_CURRENT_USER\\A\\]\n"},
        {"key deletion", "REGEDIT4\n[-HKEY_CURRENT_USER\\A]\n"},
        {"too deep", "REGEDIT4\n[HKEY_CURRENT_USER" +
                         [] {
                             std::string s;
                             // Builds 33 nested one-letter keys. Each name is legal by itself, so
                             // the depth alone must cause the refusal.
                             for (int i = 0; i < 33; i++) s += "\\k";
                             return s;
                         }() +
                         "]\n"},
        {"key name too long", "REGEDIT4\n[HKEY_CURRENT_USER\\" + std::string(256, 'k') + "]\n"},
        {"value before any key", "REGEDIT4\n\"a\"=\"b\"\n"},
        {"unterminated name", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a=\"b\"\n"},
        {"unterminated string", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\n"},
        {"string ends in backslash", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\\\n"},
        {"bad escape", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"\\n\"\n"},
        {"text after string", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\" c\n"},
        {"no equals sign", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\" \"b\"\n"},
        {"no data", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n@=\n"},
        {"unknown form", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=qword:1\n"},
        {"bare word", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\nspeed=1\n"},
        {"dword too long", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=dword:100000000\n"},
        {"dword empty", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=dword:\n"},
        {"dword not hex", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=dword:0000003g\n"},
        {"dword negative", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=dword:-1\n"},
        {"bad hex digit", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex:0g\n"},
        {"single hex digit", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex:1,02\n"},
        {"hex without commas", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex:0102\n"},
        {"trailing comma", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,\n"},
        {"continuation at the end", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,\\"},
        {"continuation then blank", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,\\\n\n"},
        {"text after continuation", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,\\ x\n02\n"},
        {"hex type unclosed", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex(7:00\n"},
        {"hex type empty", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex():00\n"},
        {"hex type too long", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex(123456789):00\n"},
        {"hex type no colon", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex(7)00\n"},
        {"NUL byte", std::string("REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"b") + '\0' + "\"\n"},
        {"lone CR", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\r\"a\"=\"b\"\n"},
        {"too large", "REGEDIT4\n;" + std::string(kMaxFileBytes, 'x') + "\n"},
    };
    for (const auto& c : cases) {
        // A fresh hive for each case keeps whatever a failed parse put into one from affecting the
        // next.
        Hive hive;
        EXPECT_FALSE(ParseHive(c.text, &hive)) << c.what;
    }
}

TEST(RegistryFileTest, EmptyTextIsAnEmptyHive) {
    Hive hive;
    // Text of no length is accepted although text without a header is refused, so a file just
    // created and not yet written counts as a hive without keys.
    EXPECT_TRUE(ParseHive("", &hive));
    EXPECT_TRUE(hive.Keys().empty());
    EXPECT_EQ(FormatHive(hive), "REGEDIT4\n\n");
}

TEST(RegistryFileTest, KeyPathsAndValueNamesAreChecked) {
    EXPECT_TRUE(IsValidKeyPath(""));
    // Blanks and even a closing bracket are legal in a key name, so a section line cannot be taken
    // to end at its first bracket.
    EXPECT_TRUE(IsValidKeyPath("a b\\c]"));
    EXPECT_FALSE(IsValidKeyPath("\\a"));
    EXPECT_FALSE(IsValidKeyPath("a\\"));
    EXPECT_FALSE(IsValidKeyPath("a\tb"));
    // Value names are looser than key names: a tab is refused in a key path but allowed here, as
    // are quotes. A line break is refused in both tests of names that follow the line rule of the
    // format.
    EXPECT_TRUE(IsValidValueName("a\tb \"c\""));
    EXPECT_FALSE(IsValidValueName("a\nb"));
    EXPECT_FALSE(IsValidValueName(std::string(kMaxValueNameChars + 1, 'v')));
}

TEST(RegistryFileTest, RemovingAValueKeepsTheOthersFindable) {
    Hive hive;
    bool created = false;
    Key& key = hive.Ensure("K", false, &created);
    for (const char* name : {"a", "b", "c"})
        key.Set(name, REG_SZ, reinterpret_cast<const uint8_t*>(name), 2);
    // Removal ignores case like lookup does, and the second call answers false because the value
    // is already gone.
    EXPECT_TRUE(key.Remove("A"));
    EXPECT_FALSE(key.Remove("a"));
    EXPECT_EQ(key.Find("a"), nullptr);
    // With two values left, "c" can no longer sit at index 2, so a lookup that remembered old
    // positions would miss it or return the wrong value.
    ASSERT_NE(key.Find("C"), nullptr);
    EXPECT_EQ(key.Find("C")->name, "c");
    EXPECT_EQ(key.Values().size(), 2u);
}

} // namespace
