// The display's capabilities, the system palette, logical palettes, realization and animation.
#include "tests/platform/gdi/GdiTest.h"

#include <array>
#include <cstring>

namespace {

// Tests work on the screen DC, since realizing a logical palette there is what fills system
// palette slots. They follow one path: build a palette, select and realize it, then compare the
// system palette, read through a test hook, with what was there before or with expected colours.
// The screen DC is shared state between the helpers and the tests, so a test that resets the
// platform must fetch it again.
class PaletteTest : public GdiTest {
protected:
    void SetUp() override {
        GdiTest::SetUp();
        screen = GetDC(nullptr);
    }
    void TearDown() override {
        ReleaseDC(nullptr, screen);
        GdiTest::TearDown();
    }

    std::array<PALETTEENTRY, 256> System() {
        std::array<PALETTEENTRY, 256> entries{};
        TestSystemPalette(entries.data());
        return entries;
    }
    // Answers RealizePalette's count, which the tests read as the number of slots newly taken. The
    // palette stays selected in the screen DC afterwards.
    UINT Realize(HPALETTE palette, BOOL background = FALSE) {
        SelectPalette(screen, palette, background);
        return RealizePalette(screen);
    }
    // Compares raw bytes, so the flags count too, unlike in Same. It is meant for snapshots that
    // both came from System().
    bool SystemIs(const std::array<PALETTEENTRY, 256>& entries) {
        return std::memcmp(System().data(), entries.data(), sizeof(PALETTEENTRY) * 256) == 0;
    }
    // Flags are left out because a logical entry carries PC_ flags that a system entry need not
    // share.
    static bool Same(const PALETTEENTRY& a, const PALETTEENTRY& b) {
        return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
    }

    HDC screen = nullptr;
};

// The first ten sit in slots 0 to 9 and the last ten in slots 246 to 255, so a high slot i holds
// kStatics[i - 236]: slot 246 holds entry 10 and slot 255 entry 19.
const PALETTEENTRY kStatics[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

TEST_F(PaletteTest, DeviceCapsOfBothDisplayKinds) {
    // A display without a palette reports -1 for NUMCOLORS and has neither palette size nor
    // reserved entries.
    struct Case {
        int index, palette, noPalette;
    } cases[] = {{BITSPIXEL, 8, 24},
                 {NUMCOLORS, 20, -1},
                 {SIZEPALETTE, 256, 0},
                 {NUMRESERVED, 20, 0},
                 {PLANES, 1, 1}};
    for (bool noPalette : {false, true}) {
        TestSetDisplayNoPalette(noPalette);
        // The memory DC is made after the display kind is switched, and must report the same
        // capabilities as the screen.
        HDC memory = CreateCompatibleDC(screen);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << noPalette << " " << c.index);
            EXPECT_EQ(GetDeviceCaps(screen, c.index), noPalette ? c.noPalette : c.palette);
            EXPECT_EQ(GetDeviceCaps(memory, c.index), noPalette ? c.noPalette : c.palette);
        }
        EXPECT_EQ((GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0, !noPalette);
        EXPECT_NE(GetDeviceCaps(screen, RASTERCAPS) & RC_DIBTODEV, 0);
        DeleteDC(memory);
    }
    EXPECT_EQ(GetDeviceCaps(nullptr, BITSPIXEL), 0);
}

TEST_F(PaletteTest, SystemPaletteStartsWithTheStatics) {
    std::array<PALETTEENTRY, 256> read{};
    ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, read.data()), 256u);
    // A count of 0 with no buffer asks for the size of the palette.
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 0, nullptr), 256u);
    // Slots 250 to 255 are the six that exist. Reading into the same offset leaves `read` as it
    // was if the clipping is right.
    EXPECT_EQ(GetSystemPaletteEntries(screen, 250, 10, read.data() + 250), 6u);
    std::array<PALETTEENTRY, 256> hook = System();
    for (int i = 0; i < 256; i++) {
        SCOPED_TRACE(i);
        // The slots between the two static blocks start out black.
        PALETTEENTRY expected = i < 10     ? kStatics[i]
                                : i >= 246 ? kStatics[i - 236]
                                           : Entry(0, 0, 0);
        EXPECT_TRUE(Same(read[i], expected));
        EXPECT_TRUE(Same(hook[i], expected));
    }
    EXPECT_EQ(GetSystemPaletteUse(screen), UINT(SYSPAL_STATIC));
}

TEST_F(PaletteTest, DisplayWithoutStaticsFromTheStart) {
    TestSetDisplayNoStatic(true);
    EXPECT_EQ(GetSystemPaletteUse(screen), UINT(SYSPAL_NOSTATIC));
    // Without the statics just black and white stay reserved, at the two ends of the palette.
    EXPECT_EQ(GetDeviceCaps(screen, NUMCOLORS), 2);
    std::array<PALETTEENTRY, 256> system = System();
    EXPECT_TRUE(Same(system[0], Entry(0, 0, 0)));
    EXPECT_TRUE(Same(system[255], Entry(255, 255, 255)));
    for (int i = 1; i < 255; i++) EXPECT_TRUE(Same(system[i], Entry(0, 0, 0))) << i;
}

TEST_F(PaletteTest, IdentityPaletteMapsEachEntryToItsOwnSlot) {
    for (bool noStatic : {false, true}) {
        SCOPED_TRACE(noStatic);
        TestResetPlatform();
        // The reset comes before this, so the DC is fetched anew for the rest of the round and for
        // TearDown.
        screen = GetDC(nullptr);
        if (noStatic) {
            EXPECT_EQ(SetSystemPaletteUse(screen, SYSPAL_NOSTATIC), UINT(SYSPAL_STATIC));
        }
        // The system palette reset first: its own entries as PC_NOCOLLAPSE, realized, deleted.
        std::vector<PALETTEENTRY> current(256);
        GetSystemPaletteEntries(screen, 0, 256, current.data());
        // The middle slots are black at this point. Without PC_NOCOLLAPSE they would fold onto the
        // black in slot 0 and take no slots of their own.
        for (PALETTEENTRY& e : current) e.peFlags = PC_NOCOLLAPSE;
        HPALETTE reset = MakePalette(current);
        HPALETTE previous = SelectPalette(screen, reset, FALSE);
        // The count is 256 less the reserved slots: 20 statics leave 236, and black and white
        // alone leave 254.
        EXPECT_EQ(RealizePalette(screen), noStatic ? 254u : 236u);
        // The reset palette is taken out of the DC and deleted so that its slots are free again.
        // The identity palette below needs them to get the same count.
        SelectPalette(screen, previous, FALSE);
        EXPECT_TRUE(DeleteObject(reset));

        std::vector<PALETTEENTRY> entries = IdentityEntries(noStatic);
        HPALETTE palette = MakePalette(entries);
        EXPECT_EQ(Realize(palette), noStatic ? 254u : 236u);
        std::array<PALETTEENTRY, 256> system = System();
        // Logical entry i must land in system slot i, so pixel values can pass to the screen
        // unchanged.
        for (int i = 0; i < 256; i++) EXPECT_TRUE(Same(system[i], entries[i])) << i;
        // Realizing again takes nothing new.
        EXPECT_EQ(Realize(palette), 0u);
    }
}

TEST_F(PaletteTest, StaticUseComesBack) {
    SetSystemPaletteUse(screen, SYSPAL_NOSTATIC);
    HPALETTE palette = MakePalette(IdentityEntries(true));
    Realize(palette);
    // With the statics given up, realizing the palette has overwritten slot 1; otherwise the
    // return of the statics below would prove nothing.
    EXPECT_FALSE(Same(System()[1], kStatics[1]));
    // The answer is the use that was in force before the call.
    EXPECT_EQ(SetSystemPaletteUse(screen, SYSPAL_STATIC), UINT(SYSPAL_NOSTATIC));
    std::array<PALETTEENTRY, 256> system = System();
    for (int i = 0; i < 10; i++) EXPECT_TRUE(Same(system[i], kStatics[i])) << i;
    for (int i = 246; i < 256; i++) EXPECT_TRUE(Same(system[i], kStatics[i - 236])) << i;
    EXPECT_EQ(GetDeviceCaps(screen, NUMCOLORS), 20);
    // An unknown use is refused with SYSPAL_ERROR.
    EXPECT_EQ(SetSystemPaletteUse(screen, 99), UINT(SYSPAL_ERROR));
}

TEST_F(PaletteTest, EqualColoursCollapseUnlessKeptApart) {
    HPALETTE palette = MakePalette({
        Entry(255, 0, 0),              // a static colour: no new slot
        Entry(1, 2, 3),                // a new slot
        Entry(1, 2, 3),                // collapses onto the one before
        Entry(1, 2, 3, PC_NOCOLLAPSE), // a slot of its own
        Entry(4, 5, 6, PC_RESERVED),   // a slot of its own
    });
    // The three new slots are the first (1, 2, 3), its PC_NOCOLLAPSE twin and the reserved entry.
    EXPECT_EQ(Realize(palette), 3u);
    std::array<PALETTEENTRY, 256> system = System();
    int copies = 0;
    // The search skips both static blocks and finds the shared slot and the separate one.
    for (int i = 10; i < 246; i++) copies += Same(system[i], Entry(1, 2, 3));
    EXPECT_EQ(copies, 2);
}

TEST_F(PaletteTest, AnimationChangesReservedEntriesOnly) {
    std::vector<PALETTEENTRY> entries = IdentityEntries(false);
    // Even entries from 20 to 28 lose PC_RESERVED, so reserved and fixed entries alternate inside
    // the animated range.
    for (int i = 20; i < 30; i += 2) entries[i].peFlags = PC_NOCOLLAPSE;
    HPALETTE palette = MakePalette(entries);
    Realize(palette);

    std::vector<PALETTEENTRY> fresh(16, Entry(9, 99, 199, PC_RESERVED));
    EXPECT_TRUE(AnimatePalette(palette, 20, 10, fresh.data()));
    std::array<PALETTEENTRY, 256> system = System();
    std::vector<PALETTEENTRY> logical(10);
    ASSERT_EQ(GetPaletteEntries(palette, 20, 10, logical.data()), 10u);
    for (int i = 20; i < 30; i++) {
        bool reserved = i % 2 == 1;
        // Odd entries change both in the system palette and in the logical one; even entries keep
        // their colour in both.
        EXPECT_EQ(Same(system[i], fresh[0]), reserved) << i;
        EXPECT_EQ(Same(logical[i - 20], fresh[0]), reserved) << i;
    }
    // The neighbours on either side of the range show that it is not exceeded.
    EXPECT_TRUE(Same(system[19], entries[19]));
    EXPECT_TRUE(Same(system[30], entries[30]));

    // A range reaching past the palette changes what lies inside it.
    EXPECT_TRUE(AnimatePalette(palette, 240, 100, fresh.data()));
    EXPECT_TRUE(Same(System()[245], fresh[0]));
    // Slots 246 and up belong to the statics, so the animation stops short of them although the
    // range covers them.
    EXPECT_TRUE(Same(System()[246], kStatics[10]));
    // The stock palette and a null colour array are both refused.
    EXPECT_FALSE(AnimatePalette(HPALETTE(GetStockObject(DEFAULT_PALETTE)), 0, 1, fresh.data()));
    EXPECT_FALSE(AnimatePalette(palette, 0, 1, nullptr));
}

TEST_F(PaletteTest, AnimatingAnUnrealizedPaletteLeavesTheScreen) {
    HPALETTE palette = MakePalette(IdentityEntries(false));
    std::array<PALETTEENTRY, 256> before = System();
    PALETTEENTRY red = Entry(200, 0, 0, PC_RESERVED);
    // The palette was not realized, so it owns no slots: the call succeeds and changes the logical
    // entry alone.
    EXPECT_TRUE(AnimatePalette(palette, 100, 1, &red));
    EXPECT_TRUE(Same(System()[100], before[100]));
    PALETTEENTRY logical{};
    GetPaletteEntries(palette, 100, 1, &logical);
    EXPECT_TRUE(Same(logical, red));
}

TEST_F(PaletteTest, FirstPaletteKeepsItsSlotsUntilDeleted) {
    std::vector<PALETTEENTRY> firstEntries = IdentityEntries(false);
    HPALETTE first = MakePalette(firstEntries);
    HPALETTE second = MakePalette({Entry(11, 22, 33, PC_RESERVED), Entry(250, 0, 0)});
    // The identity palette takes the 236 slots that the statics leave, so nothing is free for the
    // second palette.
    Realize(first);
    std::array<PALETTEENTRY, 256> before = System();
    EXPECT_EQ(Realize(second), 0u); // no free slot: the nearest colours
    EXPECT_TRUE(SystemIs(before));
    PALETTEENTRY blue = Entry(0, 0, 250, PC_RESERVED);
    // Even a reserved entry has no slot of its own here. Animating it must not recolour the slot
    // it was matched to, which belongs to another palette.
    EXPECT_TRUE(AnimatePalette(second, 0, 1, &blue));
    EXPECT_TRUE(SystemIs(before));

    // Taking the second palette out and selecting it again in Realize makes it be mapped afresh
    // once the slots are free.
    SelectPalette(screen, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    EXPECT_TRUE(DeleteObject(first));
    // Both entries now find room in slots 10 and 11, the first after the low statics. Slot 10
    // shows blue, as the earlier animation had changed the logical entry.
    EXPECT_EQ(Realize(second), 2u);
    EXPECT_TRUE(Same(System()[10], blue));
    EXPECT_TRUE(Same(System()[11], Entry(250, 0, 0)));
}

TEST_F(PaletteTest, BackgroundRealizationTakesNoSlots) {
    HPALETTE palette = MakePalette({Entry(1, 2, 3, PC_RESERVED), Entry(4, 5, 6)});
    std::array<PALETTEENTRY, 256> before = System();
    // Realized as a background palette, even the reserved entry is matched to existing colours,
    // although slots are free.
    EXPECT_EQ(Realize(palette, TRUE), 0u);
    EXPECT_TRUE(SystemIs(before));
}

TEST_F(PaletteTest, MemoryDcRealizesNothing) {
    HDC memory = CreateCompatibleDC(screen);
    HPALETTE palette = MakePalette({Entry(1, 2, 3, PC_RESERVED)});
    SelectPalette(memory, palette, FALSE);
    std::array<PALETTEENTRY, 256> before = System();
    // The count is 0 for a memory DC, while a null DC gives GDI_ERROR, so the two can be told
    // apart.
    EXPECT_EQ(RealizePalette(memory), 0u);
    EXPECT_TRUE(SystemIs(before));
    EXPECT_EQ(RealizePalette(nullptr), UINT(GDI_ERROR));
    DeleteDC(memory);
}

TEST_F(PaletteTest, NoPaletteDeviceKeepsItsPaletteFixed) {
    TestSetDisplayNoPalette(true);
    // The snapshot follows the switch of display kind, so it compares like with like.
    std::array<PALETTEENTRY, 256> before = System();
    HPALETTE palette = MakePalette(IdentityEntries(false));
    EXPECT_EQ(Realize(palette), 0u);
    PALETTEENTRY red = Entry(200, 0, 0, PC_RESERVED);
    // Animation still succeeds, but the screen colours stay as they were.
    EXPECT_TRUE(AnimatePalette(palette, 100, 1, &red));
    EXPECT_TRUE(SystemIs(before));
    EXPECT_EQ(SetSystemPaletteUse(screen, SYSPAL_NOSTATIC), UINT(SYSPAL_ERROR));
    EXPECT_EQ(GetSystemPaletteUse(screen), UINT(SYSPAL_STATIC));
}

TEST_F(PaletteTest, NearestPaletteIndex) {
    HPALETTE palette = MakePalette({Entry(0, 0, 0), Entry(20, 20, 20), Entry(255, 0, 0),
                                    Entry(100, 100, 101), Entry(100, 100, 100)});
    // (10, 10, 10) is equally far from entries 0 and 1. White is closer to entry 3 than to entry
    // 4, because 101 beats 100 in blue.
    struct Case {
        COLORREF color;
        UINT index;
    } cases[] = {{RGB(10, 10, 10), 0}, // a tie goes to the lower index
                 {RGB(12, 12, 12), 1},
                 {RGB(200, 30, 0), 2},
                 {RGB(100, 100, 100), 4}, // exact beats near
                 {RGB(255, 255, 255), 3}};
    for (const Case& c : cases) EXPECT_EQ(GetNearestPaletteIndex(palette, c.color), c.index);
    EXPECT_EQ(GetNearestPaletteIndex(nullptr, 0), UINT(CLR_INVALID));
}

TEST_F(PaletteTest, EntryRanges) {
    HPALETTE palette = MakePalette(std::vector<PALETTEENTRY>(16, Entry(0, 0, 0)));
    std::vector<PALETTEENTRY> given(20, Entry(5, 5, 5, PC_RESERVED));
    // A count of 0 with no buffer asks for the number of entries, as with the system palette.
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 16u);
    // Entries 10 to 15 are the six that exist, so the rest of the 20 given are ignored.
    EXPECT_EQ(SetPaletteEntries(palette, 10, 20, given.data()), 6u);
    EXPECT_EQ(SetPaletteEntries(palette, 16, 1, given.data()), 0u);
    EXPECT_EQ(SetPaletteEntries(palette, 0, 1, nullptr), 0u);
    std::vector<PALETTEENTRY> out(16);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 100, out.data()), 16u);
    for (int i = 0; i < 16; i++) EXPECT_EQ(out[i].peRed, i >= 10 ? 5 : 0) << i;
    EXPECT_EQ(GetPaletteEntries(palette, 16, 1, out.data()), 0u);
    WORD count = 0;
    // For a palette GetObjectA fills in a WORD holding the entry count.
    EXPECT_EQ(GetObjectA(palette, sizeof count, &count), int(sizeof count));
    EXPECT_EQ(count, 16);
    EXPECT_EQ(SetPaletteEntries(HPALETTE(GetStockObject(DEFAULT_PALETTE)), 0, 1, given.data()), 0u);
}

TEST_F(PaletteTest, CreateRefusesEmptyAndOversizedPalettes) {
    // A palette has from 1 to 256 entries; both sides of each limit are tried.
    EXPECT_EQ(MakePalette({}), nullptr);
    EXPECT_EQ(MakePalette(std::vector<PALETTEENTRY>(257)), nullptr);
    EXPECT_NE(MakePalette(std::vector<PALETTEENTRY>(256)), nullptr);
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
}

TEST_F(PaletteTest, SelectPaletteAnswersThePrevious) {
    HPALETTE stock = HPALETTE(GetStockObject(DEFAULT_PALETTE));
    HPALETTE palette = MakePalette({Entry(1, 2, 3)});
    // A fresh DC holds the stock palette, so that is the first answer.
    EXPECT_EQ(SelectPalette(screen, palette, FALSE), stock);
    EXPECT_EQ(GetCurrentObject(screen, OBJ_PAL), HGDIOBJ(palette));
    // Selecting null is refused and answers null rather than the palette in place.
    EXPECT_EQ(SelectPalette(screen, nullptr, FALSE), nullptr);
    // Deleting a selected palette puts the stock one back into the DC.
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_EQ(GetCurrentObject(screen, OBJ_PAL), HGDIOBJ(stock));
}

} // namespace

// Realizing again is answered from what the last realization left, until something it saw
// changes, such as the palette's own entries.
TEST_F(PaletteTest, RealizingAgainSeesChangedEntries) {
    HPALETTE palette = MakePalette({Entry(1, 2, 3, PC_NOCOLLAPSE), Entry(4, 5, 6, PC_NOCOLLAPSE)});
    // PC_NOCOLLAPSE gives both entries slots of their own, so the counts 2, 0 and 1 follow
    // directly from what is new.
    EXPECT_EQ(Realize(palette), 2u);
    EXPECT_EQ(Realize(palette), 0u);
    PALETTEENTRY changed = Entry(200, 100, 50, PC_NOCOLLAPSE);
    ASSERT_EQ(SetPaletteEntries(palette, 1, 1, &changed), 1u);
    // Just the changed entry needs a slot; an answer kept from the last realization would give 0.
    EXPECT_EQ(Realize(palette), 1u);
    bool found = false;
    // Which slot the colour gets is left open, so the whole system palette is searched.
    for (const PALETTEENTRY& e : System()) found = found || Same(e, changed);
    EXPECT_TRUE(found);
}
