/*
 * Exercises the mmio calls on real files in a temporary folder: opening, buffered reading,
 * seeking, writing and closing. Reading goes through a buffer that the caller lends with
 * mmioSetBuffer, with an MMIOINFO passed between the caller and mmioAdvance to tell how far it is
 * filled. Seeks and writes act on the file position directly.
 */
#include "platform/mmsystem.h"
#include "tests/support/PlatformTest.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace {

class MmioTest : public PlatformTest {
protected:
    TempDir dir;

    std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(MmioTest, OpensRegularFilesOnly) {
    // Opening a pipe that has no writer can block, so the refusal has to come without waiting on
    // it.
    std::string fifo = dir.path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string missing = dir.path() + "/missing";
    for (const std::string& path : {missing, dir.path(), fifo}) {
        MMIOINFO info{};
        EXPECT_EQ(mmioOpenA(const_cast<char*>(path.c_str()), &info, 0), nullptr) << path;
        EXPECT_NE(info.wErrorRet, 0u) << path;
    }
    EXPECT_EQ(mmioOpenA(nullptr, nullptr, 0), nullptr);
}

TEST_F(MmioTest, AdvanceFillsTheCallersBufferFromWhereTheFileStands) {
    std::string path = dir.Write("data", CountingBytes(300));
    HMMIO h = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_READ);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_END), 300);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_SET), 0);

    char buffer[128];
    ASSERT_EQ(mmioSetBuffer(h, buffer, sizeof buffer, 0), MMSYSERR_NOERROR);
    MMIOINFO info{};
    ASSERT_EQ(mmioGetInfo(h, &info, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(info.pchBuffer, buffer);
    EXPECT_EQ(info.pchEndRead, buffer); // empty

    int64_t offset = 0;
    // The 300 bytes come as 128 + 128 + 44. At the end of the file an advance still succeeds and
    // leaves the buffer empty, which is how a reader notices the end.
    for (LONG expected : {128, 128, 44, 0}) {
        ASSERT_EQ(mmioAdvance(h, &info, MMIO_READ), MMSYSERR_NOERROR);
        ASSERT_EQ(info.pchEndRead - info.pchBuffer, expected);
        // The file's bytes count up and wrap at 256, so both sides are compared as bytes: offset
        // 256 holds 0.
        for (LONG i = 0; i < expected; i++) ASSERT_EQ(uint8_t(buffer[i]), uint8_t(offset + i));
        offset += expected;
    }

    // A seek drops the buffered bytes and the next advance reads from the new place.
    ASSERT_EQ(mmioSetInfo(h, &info, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(mmioSeek(h, 250, SEEK_SET), 250);
    ASSERT_EQ(mmioAdvance(h, &info, MMIO_READ), MMSYSERR_NOERROR);
    // From 250 only 50 of the 300 bytes are left.
    EXPECT_EQ(info.pchEndRead - info.pchBuffer, 50);
    EXPECT_EQ(uint8_t(buffer[0]), 250);
    EXPECT_EQ(mmioSeek(h, -1, SEEK_SET), -1);
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
    EXPECT_NE(mmioClose(h, 0), MMSYSERR_NOERROR); // closed twice
}

TEST_F(MmioTest, WriteGoesToTheFileAtItsPosition) {
    std::string path = dir.path() + "/out";
    HMMIO h = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_CREATE | MMIO_READWRITE);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mmioWrite(h, "hello world", 11), 11);
    EXPECT_EQ(mmioSeek(h, 6, SEEK_SET), 6);
    // Six bytes written at 6 replace "world" and add one more, so the file grows from 11 to 12.
    EXPECT_EQ(mmioWrite(h, "WORLD!", 6), 6);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_END), 12);
    // The file is closed before it is read back, so that nothing written is still held in a
    // buffer.
    mmioClose(h, 0);
    EXPECT_EQ(Contents(path), "hello WORLD!");

    HMMIO readOnly = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_READ);
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(mmioWrite(readOnly, "x", 1), -1);
    mmioClose(readOnly, 0);
}

TEST_F(MmioTest, ResetClosesFilesLeftOpen) {
    std::string path = dir.Write("data", CountingBytes(4));
    HMMIO h = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, 0);
    ASSERT_NE(h, nullptr);
    TestResetPlatform();
    EXPECT_EQ(mmioSeek(h, 0, SEEK_SET), -1);
}

} // namespace
