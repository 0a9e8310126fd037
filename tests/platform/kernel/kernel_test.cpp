/*
 * Checks the platform's global memory blocks, tick counts, module resources and string tables
 * through the Win32 calls that programs use. Test hooks set the scene: they make a chosen
 * allocation fail, set the clock by hand, or add resources and strings to the module. Those
 * settings and the live blocks belong to the whole process, and TestResetPlatform clears blocks
 * and added resources away. Resources registered through RegisterModuleResources are guarded by a
 * static flag, so that happens once per process.
 */
#include "platform/kernel.h"
#include "platform/mmsystem.h"
#include "tests/support/PlatformTest.h"

#include <cstring>

namespace {

using KernelTest = PlatformTest;

TEST_F(KernelTest, FixedBlockIsItsOwnAddressAndZeroInitClears) {
    HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalLock(block), block);
    EXPECT_EQ(GlobalSize(block), 100u);
    auto* bytes = static_cast<uint8_t*>(block);
    for (int i = 0; i < 100; i++) ASSERT_EQ(bytes[i], 0) << i;
    // A fixed block keeps no lock count, so unlocking reports that no lock remains.
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(TestLiveGlobalBlocks(), 0u);
}

TEST_F(KernelTest, MoveableBlockCountsItsLocks) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, 16);
    ASSERT_NE(block, nullptr);
    void* a = GlobalLock(block);
    ASSERT_NE(a, nullptr);
    // A moveable block's handle is not its address; the bytes are reached only through GlobalLock.
    EXPECT_NE(a, block);
    EXPECT_EQ(GlobalLock(block), a);
    EXPECT_TRUE(GlobalUnlock(block));  // still locked once
    EXPECT_FALSE(GlobalUnlock(block)); // now unlocked
    // Growing keeps the contents, and with ZEROINIT clears the new part.
    std::memset(GlobalLock(block), 0xAB, 16);
    GlobalUnlock(block);
    ASSERT_EQ(GlobalReAlloc(block, 32, GMEM_ZEROINIT), block);
    // The block is locked again because growing it may have moved the bytes, which makes the older
    // pointer `a` stale.
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    EXPECT_EQ(bytes[15], 0xAB);
    EXPECT_EQ(bytes[16], 0);
    GlobalUnlock(block);
    EXPECT_EQ(GlobalSize(block), 32u);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST_F(KernelTest, UnknownHandlesAreRefused) {
    HGLOBAL bogus = HGLOBAL(uintptr_t(0x12345));
    EXPECT_EQ(GlobalLock(bogus), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalSize(bogus), 0u);
    // GlobalFree returns null on success and hands the handle back on failure.
    EXPECT_EQ(GlobalFree(bogus), bogus);
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 4);
    GlobalFree(block);
    EXPECT_EQ(GlobalFree(block), block); // freed twice
}

TEST_F(KernelTest, NthAllocationFails) {
    // The count starts here and the failure happens once: the first call succeeds, the second
    // fails, the third succeeds again. The failed one adds no live block, which leaves 2.
    TestFailAllocation(2);
    HGLOBAL first = GlobalAlloc(GMEM_FIXED, 8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 8), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    HGLOBAL third = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(TestLiveGlobalBlocks(), 2u);
    GlobalFree(first);
    GlobalFree(third);
}

TEST_F(KernelTest, ResetFreesBlocksLeftBehind) {
    GlobalAlloc(GMEM_MOVEABLE, 8);
    GlobalAlloc(GMEM_FIXED, 8);
    EXPECT_EQ(TestLiveGlobalBlocks(), 2u);
    TestResetPlatform();
    EXPECT_EQ(TestLiveGlobalBlocks(), 0u);
}

TEST_F(KernelTest, ManualClockDrivesBothTickCountsAndWraps) {
    TestSetClock(0xFFFFFFF0u);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 passes 32 bits and leaves 0x10. The unsigned difference of the two
    // readings is still 0x20, so elapsed times survive the wrap.
    TestAdvanceClock(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);
    EXPECT_EQ(uint32_t(GetTickCount() - 0xFFFFFFF0u), 0x20u);
}

TEST_F(KernelTest, RealClockMoves) {
    TestUseRealClock();
    DWORD a = GetTickCount();
    DWORD b = GetTickCount();
    // The unsigned difference would be huge if the clock stepped back, so this one bound checks
    // both directions.
    EXPECT_LT(uint32_t(b - a), 1000u);
}

TEST_F(KernelTest, ResourcesByIdAndByNameRegardlessOfCase) {
    static const char kFlic[] = "FLIC";
    static const ResourceEntry kTable[] = {
        {"Flic", MAKEINTRESOURCEA(1501), kFlic, 4},
        {"PALETTE", "Night", kFlic, 2},
    };
    HMODULE module = GetModuleHandleA(nullptr);
    // The flag keeps a repeated run in the same process from registering the table twice. The
    // table is static so that it outlives the test.
    static bool registered = false;
    if (!registered) RegisterModuleResources(module, kTable, 2);
    registered = true;

    struct Case {
        const char* name;
        const char* type;
        DWORD size;
    } cases[] = {
        {MAKEINTRESOURCEA(1501), "FLIC", 4},
        {MAKEINTRESOURCEA(1501), "flic", 4},
        {"#1501", "Flic", 4},
        {"NIGHT", "palette", 2},
        {"night", "Palette", 2},
    };
    for (const Case& c : cases) {
        HRSRC res = FindResourceA(module, c.name, c.type);
        ASSERT_NE(res, nullptr) << c.type;
        EXPECT_EQ(SizeofResource(module, res), c.size);
        // Both entries share the same bytes, so the size tells them apart, and the pointer shows
        // that the registered data is handed out without a copy.
        EXPECT_EQ(LockResource(LoadResource(module, res)), kFlic);
    }
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(1502), "FLIC"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    // The type is looked at before the name: an unknown type gives its own error even though id
    // 1501 exists under another type.
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(1501), "WAVE"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

TEST_F(KernelTest, TestResourcesStandInAndGoAtReset) {
    HMODULE module = GetModuleHandleA(nullptr);
    const uint8_t bytes[] = {1, 2, 3};
    TestAddResource(module, "PALETTE", "Night", bytes, 3);
    HRSRC res = FindResourceA(module, "NIGHT", "PALETTE");
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(SizeofResource(module, res), 3u);
    EXPECT_EQ(static_cast<const uint8_t*>(LockResource(LoadResource(module, res)))[2], 3);
    TestResetPlatform();
    HRSRC after = FindResourceA(module, "NIGHT", "PALETTE");
    // Another resource of that name may be registered in this process, such as the two-byte
    // "Night" above, so only the three-byte one must be gone.
    if (after) {
        EXPECT_NE(SizeofResource(module, after), 3u); // the program's own, if any
    }
}

TEST_F(KernelTest, LoadStringCutsToTheBuffer) {
    HINSTANCE module = GetModuleHandleA(nullptr);
    TestAddString(module, 4405, "Replacement");
    char buffer[8];
    // Eight bytes hold seven characters and the terminator, and the result counts only the
    // characters.
    EXPECT_EQ(LoadStringA(module, 4405, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "Replace");
    char big[40];
    EXPECT_EQ(LoadStringA(module, 4405, big, sizeof big), 11);
    EXPECT_STREQ(big, "Replacement");
    std::strcpy(big, "old");
    EXPECT_EQ(LoadStringA(module, 4406, big, sizeof big), 0);
    EXPECT_STREQ(big, "");
    // This id has the same low 16 bits as 4405, so it would be found if ids were cut to a WORD.
    EXPECT_EQ(LoadStringA(module, 0x10000 + 4405, big, sizeof big), 0);
    EXPECT_EQ(LoadStringA(module, 4405, big, 0), 0);
}

} // namespace
