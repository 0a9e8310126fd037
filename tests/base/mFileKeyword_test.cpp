/*
 * Checks how ReadKeyword searches text for the words of a table: it answers the index of the word
 * found and leaves the stream at its value, or answers a negative number once the data is used up.
 * Open loads a text, All gathers every hit, and TearDown closes the stream before comparing the
 * caller's block with the copy Open kept.
 */
#include "tests/base/FileStreamTest.h"

#include <cstring>
#include <memory>

namespace {

using namespace std::string_literals;

// The empty string ends the table; the answers are indexes into it, NOP 0 and FRAME 1.
const char* const kFrameTable[] = {"NOP", "FRAME", ""};

// Every case runs on a file stream and on a memory stream.
class KeywordTest : public FileStreamTest, public ::testing::WithParamInterface<bool> {
protected:
    void Open(const std::string& text) {
        original = text;
        if (GetParam()) {
            memory = std::make_unique<char[]>(text.size() + 1);
            std::memcpy(memory.get(), text.data(), text.size());
            ASSERT_EQ(f.OpenMemory(memory.get(), int32_t(text.size())), 1);
        } else {
            ASSERT_EQ(f.OpenFile(dir.Write("script.txt", text).c_str(), 0), 1);
        }
    }
    void TearDown() override {
        f.Close();
        // A memory stream never writes into the caller's block.
        if (memory) {
            EXPECT_EQ(std::memcmp(memory.get(), original.data(), original.size()), 0);
        }
        FileStreamTest::TearDown();
    }
    // Reads up to a NUL, so it relies on ReadKeyword having ended the value in the buffer.
    std::string Value() { return reinterpret_cast<const char*>(f.info->cur); }

    // Every keyword found until the end, as "index:value".
    std::vector<std::string> All(const char* const* table) {
        std::vector<std::string> found;
        for (int32_t i; (i = f.ReadKeyword(table)) >= 0;) {
            found.push_back(std::to_string(i) + ":" + Value());
            // Stops a stream that keeps finding the same keyword without moving on.
            if (found.size() > 10000) break;
        }
        return found;
    }

    std::string original;
    std::unique_ptr<char[]> memory;
    // Declared after the memory block, so it is destroyed before it.
    mFile f;
};

TEST_P(KeywordTest, FindsKeywordLinesPastCommentsAndLongerWords) {
    Open("// note\nframe = 12\r\nFRAMEX 3\nNop\n");
    ASSERT_EQ(f.ReadKeyword(kFrameTable), 1);
    EXPECT_EQ(Value(), "12");
    EXPECT_EQ(f.ReadKeyword(kFrameTable), 0); // FRAMEX and 3 are passed over
    EXPECT_EQ(Value(), "");
    EXPECT_EQ(f.ReadKeyword(kFrameTable), -1);
    EXPECT_EQ(f.ReadKeyword(kFrameTable), -1);
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_P(KeywordTest, MatchingRules) {
    // A keyword needs a delimiter after it unless it begins with ":"; NULs count as blanks.
    const char* const table[] = {"END", "ENDCYCLE", ":", "X", ""};
    // ENDCYCLE wins although END is its prefix, and "endless" matches neither. The run of "=", tab
    // and blank before "y z" is skipped. The s suffix keeps the text behind the embedded NUL.
    Open("endcycle=1\nEND\t2\n:label\nX=\t= y z\nx\0NUL\nendless 5\n"s);
    EXPECT_EQ(All(table), (std::vector<std::string>{"1:1", "0:2", "2:label", "3:y z", "3:"}));
}

TEST_P(KeywordTest, KeywordAtTheVeryEndOfTheData) {
    Open("NOP 1\nFRAME");
    EXPECT_EQ(All(kFrameTable), (std::vector<std::string>{"0:1", "1:"}));
}

TEST_P(KeywordTest, LongLinesAreCutAndPassedOver) {
    std::string longValue(10000, 'a');
    // Each long run exceeds the 8192-byte file buffer, so cutting the value to 80 characters and
    // passing over the rest must work across refills.
    Open("FRAME " + longValue + "\n" + std::string(10000, 'b') + " NOP 7\n// " + longValue +
         "\nFRAME 8");
    EXPECT_EQ(All(kFrameTable),
              (std::vector<std::string>{"1:" + longValue.substr(0, 80), "0:7", "1:8"}));
}

TEST_P(KeywordTest, BlanksAndNulsOnlyEndWithoutAKeyword) {
    Open(std::string(5000, '\0') + std::string(5000, ' ') + "\r\n\t");
    EXPECT_EQ(f.ReadKeyword(kFrameTable), -1);
}

TEST_P(KeywordTest, EmptyData) {
    Open("");
    EXPECT_EQ(f.ReadKeyword(kFrameTable), -1);
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, KeywordTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Memory" : "File"; });

} // namespace
