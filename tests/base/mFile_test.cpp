/*
 * Checks the buffered stream through both its calls and its info fields. A file stream fills its
 * buffer behind a reserve area, so that a refill can put unread bytes directly in front of the new
 * ones and a parser can read a record in place after Ensure. A memory stream shows the caller's
 * block through the same fields. Errors are collected as reports, which TakeReports hands over and
 * clears, so each check sees just those since the last call.
 */
#include "platform/kernel.h"
#include "platform/user.h"
#include "tests/base/FileStreamTest.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace {

using FileTest = FileStreamTest;
using Reports = std::vector<std::string>;

TEST_F(FileTest, OpenLeavesTheBufferEmptyAndTheFirstEnsureFetches) {
    std::string path = dir.Write("a.bin", CountingBytes(20000));
    mFile f;
    ASSERT_EQ(f.OpenFile(path.c_str(), 0), 1);
    EXPECT_EQ(f.info->isOpen, 1);
    EXPECT_EQ(f.info->size, 20000);
    EXPECT_STREQ(f.info->name, path.c_str());
    // Opening reads nothing: cur at bufEnd is the empty state that makes the first Ensure fetch.
    EXPECT_EQ(f.info->cur, f.info->bufEnd);
    EXPECT_EQ(f.info->bufEnd - f.info->bufStart, 8192);
    EXPECT_EQ(f.info->bufStart - f.info->area, 2048);

    f.Ensure(16);
    EXPECT_EQ(OffsetOf(f, f.info->cur), 0);
    // Asking for 16 bytes still fills the whole buffer.
    EXPECT_EQ(f.info->endRead - f.info->cur, 8192);
    EXPECT_EQ(f.info->cur[5], 5);
    f.Close();
    EXPECT_EQ(TestLiveGlobalBlocks(), 0u);
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(FileTest, EnsureCarriesTheUnreadTailInFrontOfTheNewData) {
    std::string path = dir.Write("a.bin", CountingBytes(20000));
    mFile f;
    ASSERT_EQ(f.OpenFile(path.c_str(), 0), 1);
    f.Ensure(1);
    f.info->cur = f.info->bufEnd - 10; // offset 8182
    f.Ensure(16);
    // The 10 unread bytes now end where the new data begins, so 10 + 8192 = 8202 bytes lie in one
    // piece. The position is that of cur, 8192 - 10 = 8182, not that of the file read.
    EXPECT_EQ(f.info->cur, f.info->bufStart - 10);
    EXPECT_EQ(f.info->position, 8182);
    for (int i = 0; i < 8202; i++) ASSERT_EQ(f.info->cur[i], uint8_t(8182 + i)) << i;
    EXPECT_EQ(OffsetOf(f, f.info->endRead), 16384);
    f.Close();
}

TEST_F(FileTest, EnsureNearTheEndKeepsOnlyTheValidBytes) {
    // The second buffer is short by 2 bytes: what lies past its valid bytes is stale.
    std::string path = dir.Write("a.bin", CountingBytes(8192 + 8190));
    mFile f;
    ASSERT_EQ(f.OpenFile(path.c_str(), 0), 1);
    f.Ensure(1);
    f.info->cur = f.info->bufEnd;
    f.Ensure(1);
    // endRead marks the end of the valid bytes, bufEnd that of the buffer; they differ after a
    // short read, here 8190 of 8192.
    ASSERT_EQ(f.info->bufEnd - f.info->endRead, 2);
    f.info->cur = f.info->endRead - 2; // offset 16380, two bytes before the end
    // The tail must be measured to endRead: up to bufEnd it would be 4 bytes, two of them stale.
    // Ensure cannot supply 16 bytes here, so a caller has to compare endRead with cur.
    f.Ensure(16);
    EXPECT_EQ(OffsetOf(f, f.info->cur), 16380);
    EXPECT_EQ(f.info->position, 16380);
    ASSERT_EQ(f.info->endRead - f.info->cur, 2);
    EXPECT_EQ(f.info->cur[0], uint8_t(16380));
    EXPECT_EQ(f.info->cur[1], uint8_t(16381));
    f.Close();
}

TEST_F(FileTest, TailLongerThanTheReserveIsDroppedWithAReport) {
    std::string path = dir.Write("a.bin", CountingBytes(20000));
    mFile f;
    ASSERT_EQ(f.OpenFile(path.c_str(), 0), 1);
    f.Ensure(1);
    // The argument says where the unread tail starts. 2049 bytes do not fit the reserve of 2048,
    // so the whole tail is given up and reading goes on at offset 8192.
    uint8_t* cur = f.Refill(f.info->bufEnd - 2049);
    EXPECT_EQ(TakeReports(), Reports{"mFile|Value out of range:Wrap Block"});
    EXPECT_EQ(TestMessageBoxes().size(), 0u);
    EXPECT_EQ(OffsetOf(f, cur), 8192);
    EXPECT_EQ(*cur, uint8_t(8192));
    EXPECT_EQ(f.info->position, 8192);
    // A tail of exactly the reserve is kept.
    cur = f.Refill(f.info->bufEnd - 2048);
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_EQ(OffsetOf(f, cur), 16384 - 2048);
    EXPECT_EQ(*cur, uint8_t(16384 - 2048));
    f.Close();
}

TEST_F(FileTest, ReadAcrossRefillsAndToTheEnd) {
    std::string path = dir.Write("a.bin", CountingBytes(20000));
    mFile f;
    ASSERT_EQ(f.OpenFile(path.c_str(), 0), 1);
    std::vector<uint8_t> out(10000);
    EXPECT_EQ(f.Read(out.data(), 10000), 10000);
    EXPECT_EQ(out, std::vector<uint8_t>(CountingBytes(10000)));
    EXPECT_EQ(f.info->position, 10000);
    // A move of 0 from the current place answers the position.
    EXPECT_EQ(f.Seek(0, 1), 10000);

    EXPECT_EQ(f.Seek(19960, 0), 19960);
    EXPECT_EQ(f.Read(out.data(), 100), 40); // 40 left
    EXPECT_EQ(out[0], uint8_t(19960));
    // With the data used up the answer is -1, while a count of zero or a null destination gives 0.
    EXPECT_EQ(f.Read(out.data(), 100), -1);
    EXPECT_EQ(f.Read(out.data(), 0), 0);
    EXPECT_EQ(f.Read(nullptr, 10), 0);
    f.Close();
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(FileTest, SeekStaysInTheBufferWhenItCan) {
    std::string path = dir.Write("a.bin", CountingBytes(100));
    mFile f;
    ASSERT_EQ(f.OpenFile(path.c_str(), 0), 1);
    f.Ensure(1);
    uint8_t* base = f.info->base;
    EXPECT_EQ(f.Seek(50, 0), 50);
    // An unchanged base shows that the seek moved only cur, without a new fetch.
    EXPECT_EQ(f.info->base, base);
    EXPECT_EQ(f.info->cur, base + 50);
    EXPECT_EQ(f.Seek(-10, 2), 90);
    EXPECT_EQ(*f.info->cur, 90);
    EXPECT_EQ(f.Seek(-5, 1), 85);
    // One past the valid bytes goes to the file service: the buffer is emptied.
    EXPECT_EQ(f.Seek(100, 0), 100);
    EXPECT_EQ(f.info->cur, f.info->bufEnd);
    uint8_t byte;
    // At the end, a read after the buffer was emptied answers 0, not the -1 that follows a drained
    // buffer; callers must take both as no data.
    EXPECT_EQ(f.Read(&byte, 1), 0);
    EXPECT_EQ(f.Seek(3, 0), 3);
    EXPECT_EQ(f.Read(&byte, 1), 1);
    EXPECT_EQ(byte, 3);
    EXPECT_EQ(f.Seek(-1, 0), -1);
    EXPECT_EQ(TakeReports(), Reports{"mFile|File seek error:" + path.substr(0, 40)});
    f.Close();
}

TEST_F(FileTest, BufferSizesRoundUpAndComeBackAtClose) {
    mFile f;
    // Sizes round up to a multiple of four, 5 to 8 and 9 to 12; zero or a negative size selects
    // the default, 2048 for the reserve and 8192 for the buffer.
    f.SetBufferSizes(5, 0);
    EXPECT_EQ(f.info->bufferSize, 8);
    EXPECT_EQ(f.info->reserveSize, 2048);
    f.SetBufferSizes(-7, 9);
    EXPECT_EQ(f.info->bufferSize, 8192);
    EXPECT_EQ(f.info->reserveSize, 12);
    std::string path = dir.Write("a.bin", CountingBytes(100));
    ASSERT_EQ(f.OpenFile(path.c_str(), 0), 1);
    // While a file is open the call changes nothing, since the buffer is already laid out.
    f.SetBufferSizes(64, 64);
    EXPECT_EQ(f.info->bufferSize, 8192);
    EXPECT_EQ(f.info->bufEnd - f.info->bufStart, 8192);
    f.Close();
    EXPECT_EQ(f.info->bufferSize, 8192);
    EXPECT_EQ(f.info->reserveSize, 2048);
}

// Reading a whole file in place, a record of random size at a time, must give every byte in
// order whatever the buffer and reserve sizes, for records that fit both.
TEST_F(FileTest, InPlaceParsingSeesEveryByteOnce) {
    std::vector<uint8_t> data(50000);
    std::mt19937 random(7);
    for (uint8_t& b : data) b = uint8_t(random());
    std::string path = dir.Write("a.bin", data);
    for (int32_t buffer : {8, 100, 8192}) {
        for (int32_t reserve : {8, 64, 2048}) {
            mFile f;
            f.SetBufferSizes(buffer, reserve);
            ASSERT_EQ(f.OpenFile(path.c_str(), 0), 1);
            size_t at = 0;
            while (at < data.size()) {
                // A record may be as long as the smaller of the two sizes: its unread part then
                // fits the reserve, and one refill brings the rest. With buffer 100 and reserve 64
                // the lengths run from 1 to 64.
                int32_t n = int32_t(random() % uint32_t(std::min(reserve, buffer))) + 1;
                n = int32_t(std::min<size_t>(size_t(n), data.size() - at));
                f.Ensure(n);
                ASSERT_LE(f.info->cur + n, f.info->endRead) << buffer << "/" << reserve;
                ASSERT_EQ(OffsetOf(f, f.info->cur), int64_t(at));
                ASSERT_EQ(std::memcmp(f.info->cur, &data[at], size_t(n)), 0) << at;
                // Ensure only makes bytes available; the parser itself moves cur past what it has
                // used.
                f.info->cur += n;
                at += size_t(n);
            }
            f.Close();
        }
    }
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(FileTest, WriteExtendsTheFile) {
    std::string path = dir.Write("w.bin", CountingBytes(10));
    mFile f;
    ASSERT_EQ(f.OpenFile(path.c_str(), MMIO_READWRITE), 1);
    EXPECT_EQ(f.Seek(8, 0), 8);
    // Writing 4 bytes at 8 overwrites the last two of 10 and adds two, so position and size both
    // become 12.
    EXPECT_EQ(f.Write("ABCD", 4), 4);
    EXPECT_EQ(f.info->position, 12);
    EXPECT_EQ(f.info->size, 12);
    f.Close();
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.substr(8), "ABCD");
    EXPECT_EQ(text.size(), 12u);
}

TEST_F(FileTest, CallersBufferIsFilledExactly) {
    std::string path = dir.Write("a.bin", CountingBytes(1000));
    mFile f;
    ASSERT_EQ(f.OpenFile(path.c_str(), 0), 1);
    f.Ensure(1);
    f.info->cur += 100; // parsed 100 bytes in place
    uint8_t mine[300];
    std::memset(mine, 0xEE, sizeof mine);
    f.UseBuffer(mine, 256, 0);
    // Refill with null keeps no tail. Filling starts at the parsed offset 100, not at 8192 where
    // the first fetch ended, so switching buffers loses nothing.
    uint8_t* cur = f.Refill(nullptr);
    EXPECT_EQ(cur, mine);
    EXPECT_EQ(f.info->endRead, mine + 256);
    EXPECT_EQ(mine[0], 100);
    EXPECT_EQ(mine[255], uint8_t(355));
    EXPECT_EQ(mine[256], 0xEE);
    f.Refill(nullptr);
    // The next fill goes on at 100 + 256 = 356.
    EXPECT_EQ(mine[0], uint8_t(356));

    f.UseBuffer(nullptr, 0, 0); // back to the stream's own buffer
    EXPECT_EQ(f.info->bufEnd - f.info->bufStart, 8192);
    uint8_t byte;
    EXPECT_EQ(f.Read(&byte, 1), 1);
    // The stream's own buffer continues after the two fills of the caller's: 100 + 2 * 256 = 612.
    EXPECT_EQ(byte, uint8_t(612));
    f.Close();
}

TEST_F(FileTest, FailuresAreReportedWithTheFileName) {
    std::string missing = dir.path() + "/none.flc";
    mFile f;
    EXPECT_EQ(f.OpenFile(missing.c_str(), 0), 0);
    EXPECT_EQ(f.info->isOpen, 0);
    EXPECT_EQ(f.block, nullptr);
    EXPECT_EQ(TakeReports(), Reports{"mFile|File open error:" + missing.substr(0, 40)});
    EXPECT_EQ(f.OpenFile(dir.path().c_str(), 0), 0); // a folder
    EXPECT_EQ(TakeReports().size(), 1u);

    std::string path = dir.Write("a.bin", CountingBytes(10));
    TestFailAllocation(1);
    EXPECT_EQ(f.OpenFile(path.c_str(), 0), 0);
    EXPECT_EQ(TakeReports(), Reports{"mFile|Out of memory:" + path.substr(0, 40)});
    // A failed open must leave no block behind.
    EXPECT_EQ(TestLiveGlobalBlocks(), 0u);

    // On a closed stream every call fails with its own answer: 0 for Read and Write, null for
    // Refill, -1 for Seek. The reports carry no file name.
    uint8_t byte;
    EXPECT_EQ(f.Read(&byte, 1), 0);
    EXPECT_EQ(f.Refill(nullptr), nullptr);
    EXPECT_EQ(f.Write(&byte, 1), 0);
    EXPECT_EQ(f.Seek(0, 0), -1);
    EXPECT_EQ(TakeReports(), (Reports{"mFile|File read error", "mFile|File read error",
                                      "mFile|File write error", "mFile|File seek error"}));
}

TEST_F(FileTest, DestroyingAnOpenStreamWarnsAndCloses) {
    std::string path = dir.Write("b.flc", CountingBytes(10));
    {
        mFile f;
        ASSERT_EQ(f.OpenFile(path.c_str(), 0), 1);
    }
    // The destructor warns in a message box, unlike the other failures, and still frees the block.
    ASSERT_EQ(TestMessageBoxes().size(), 1u);
    EXPECT_EQ(TestMessageBoxes()[0].caption, "mFile");
    EXPECT_EQ(TestMessageBoxes()[0].text, "File not closed:" + path.substr(0, 40));
    EXPECT_EQ(TestMessageBoxes()[0].type, uint32_t(MB_ICONEXCLAMATION));
    EXPECT_EQ(TestLiveGlobalBlocks(), 0u);
}

TEST_F(FileTest, ReopeningClosesTheOldFileFirst) {
    std::string a = dir.Write("a.bin", CountingBytes(10));
    std::string b = dir.Write("b.bin", std::vector<uint8_t>(5, 0x42));
    mFile f;
    ASSERT_EQ(f.OpenFile(a.c_str(), 0), 1);
    ASSERT_EQ(f.OpenFile(b.c_str(), 0), 1);
    EXPECT_EQ(f.info->size, 5);
    // One live block shows that the first file's was freed by the second open.
    EXPECT_EQ(TestLiveGlobalBlocks(), 1u);
    f.Close();
}

// ---- Memory streams

TEST_F(FileTest, MemoryStreamLooksLikeAShortLastBuffer) {
    std::vector<uint8_t> data = CountingBytes(4402);
    mFile f;
    ASSERT_EQ(f.OpenMemory(data.data(), 4402), 1);
    EXPECT_EQ(f.info->inMemory, 1);
    EXPECT_EQ(f.info->name, nullptr);
    // The end is set one byte past the data, so a position at the very end, 4402, does not equal
    // bufEnd and is not taken for an empty buffer.
    EXPECT_EQ(f.info->bufEnd, data.data() + 4403);
    EXPECT_EQ(f.Seek(4386, 0), 4386);
    // 4403 - 4386 = 17 covers the 16 asked for, so cur stays in the caller's block and no copy is
    // made.
    f.Ensure(16); // 17 bytes lie before bufEnd
    EXPECT_EQ(f.info->cur, data.data() + 4386);
    EXPECT_EQ(f.info->base, data.data());
    EXPECT_EQ(f.Seek(4402, 0), 4402);
    uint8_t byte;
    EXPECT_EQ(f.Read(&byte, 1), -1);
    f.Close();
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(FileTest, MemoryStreamNeverLeavesItsBlock) {
    // The block sits alone on the heap, so that a sanitizer sees any read past it.
    const int32_t length = 300;
    auto data = std::make_unique<uint8_t[]>(length);
    std::vector<uint8_t> counting = CountingBytes(length);
    std::memcpy(data.get(), counting.data(), length);
    mFile f;
    f.OpenMemory(data.get(), length);
    f.Seek(290, 0);
    f.Ensure(100); // asks beyond the block: served from a copy, valid bytes marked
    ASSERT_GE(f.info->endRead - f.info->cur, 10);
    EXPECT_EQ(f.info->endRead - f.info->cur, 10);
    EXPECT_EQ(f.info->cur[9], uint8_t(299));
    // The copy has its own base and base offset, so offsets still count from the start of the
    // block.
    EXPECT_EQ(OffsetOf(f, f.info->cur), 290);
    std::vector<uint8_t> out(100);
    EXPECT_EQ(f.Read(out.data(), 100), 10);
    EXPECT_EQ(f.Read(out.data(), 100), -1);
    // Seeking back must leave the 10-byte copy and find the caller's block again.
    EXPECT_EQ(f.Seek(0, 0), 0);
    EXPECT_EQ(f.Read(out.data(), 100), 100);
    EXPECT_EQ(out[99], 99);
    // The length itself, 300, is the last place a seek may reach.
    EXPECT_EQ(f.Seek(301, 0), -1);
    EXPECT_EQ(TakeReports(), Reports{"mFile|File seek error"});
    EXPECT_EQ(f.Seek(-300, 2), -1); // size is 0 for a memory stream: before its start
    TakeReports();
    EXPECT_EQ(f.Write("x", 1), -1);
    f.Close();
    EXPECT_EQ(std::memcmp(data.get(), counting.data(), length), 0);
    EXPECT_EQ(TestLiveGlobalBlocks(), 0u);
}

TEST_F(FileTest, EmptyAndNullMemory) {
    mFile f;
    // A null block counts as empty whatever its length says, and a negative length does the same
    // for a real block; both open with success and then give no bytes.
    EXPECT_EQ(f.OpenMemory(nullptr, 100), 1);
    uint8_t byte;
    EXPECT_EQ(f.Read(&byte, 1), -1);
    f.Ensure(768);
    EXPECT_EQ(f.info->endRead - f.info->cur, 0);
    f.Close();
    std::vector<uint8_t> one(1, 7);
    EXPECT_EQ(f.OpenMemory(one.data(), -5), 1);
    EXPECT_EQ(f.Read(&byte, 1), -1);
    f.Close();
}

} // namespace
