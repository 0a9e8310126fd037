/*
 * Checks the byte helpers by writing into guarded vectors and comparing both the written bytes and
 * the neighbours that must keep their filler value. The first test runs the fill and copy helpers
 * over one area in turn, so each check relies on what the call before left there. The second
 * builds the expected vector beside the real one and compares them whole.
 */
#include "base/bytes.h"
#include "tests/support/PlatformTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(ByteHelpers, CopyFillAndFillWordsAtEveryAlignment) {
    for (int offset = 0; offset < 4; offset++) {
        for (int count : {-3, 0, 1, 2, 3, 63, 64, 65, 130, 1000}) {
            // The largest case ends at 8 + 3 + 2 * 1000 = 2011, so the guard byte after it still
            // lies inside the vector.
            std::vector<uint8_t> out(2100, 0xCC);
            uint8_t* at = out.data() + 8 + offset;
            FillWords(at, 0x1234, count);
            // A count of zero or less must write nothing, so -3 leaves the filler in place.
            int written = count > 0 ? 2 * count : 0;
            for (int i = 0; i < written; i++)
                ASSERT_EQ(at[i], (i % 2) ? 0x12 : 0x34) << offset << "/" << count << "/" << i;
            EXPECT_EQ(at[written], 0xCC);
            EXPECT_EQ(at[-1], 0xCC);
            FillWords(at, 0x5555, count);
            for (int i = 0; i < written; i++) ASSERT_EQ(at[i], 0x55);

            FillBytes(at, 0x77, count);
            int filled = count > 0 ? count : 0;
            for (int i = 0; i < filled; i++) ASSERT_EQ(at[i], 0x77);
            // FillBytes takes bytes where FillWords took words: for count 65 it covers 65 of the
            // 130 bytes, and the next one still holds 0x55.
            EXPECT_EQ(at[filled], count > 0 ? 0x55 : 0xCC);

            std::vector<uint8_t> source = CountingBytes(1000);
            CopyBytes(at, source.data(), count);
            for (int i = 0; i < filled; i++) ASSERT_EQ(at[i], source[size_t(i)]);
        }
    }
    EXPECT_EQ(FourCC("RIFF"), 0x46464952u);
    EXPECT_EQ(FourCC("LIST"), 0x5453494Cu);
}

// The packet runs at every length and alignment: exactly their bytes change, with the word
// pattern in step from the run's first byte.
TEST(ByteHelpers, RunsWriteExactlyTheirBytes) {
    std::vector<uint8_t> source(320);
    for (size_t i = 0; i < source.size(); i++) source[i] = uint8_t(i * 7 + 1);
    for (int offset = 0; offset < 4; offset++) {
        for (int32_t n = 0; n <= 300; n++) {
            std::string what = "offset " + std::to_string(offset) + ", " + std::to_string(n);
            std::vector<uint8_t> expected(offset + n + 40, 0xEE), got = expected;
            for (int32_t i = 0; i < n; i++) expected[offset + 20 + i] = source[i];
            CopyRun(got.data() + offset + 20, source.data(), n);
            EXPECT_EQ(got, expected) << "copy " << what;

            std::fill(expected.begin(), expected.end(), 0xEE);
            got = expected;
            for (int32_t i = 0; i < n; i++) expected[offset + 20 + i] = 0x5A;
            FillByteRun(got.data() + offset + 20, 0x5A, n);
            EXPECT_EQ(got, expected) << "bytes " << what;

            // FillWordRun counts words, so only even byte lengths can be expressed.
            if (n % 2) continue;
            std::fill(expected.begin(), expected.end(), 0xEE);
            got = expected;
            for (int32_t i = 0; i < n; i++) expected[offset + 20 + i] = i % 2 ? 0x12 : 0x34;
            FillWordRun(got.data() + offset + 20, 0x1234, n / 2);
            EXPECT_EQ(got, expected) << "words " << what;
        }
    }
}

} // namespace
