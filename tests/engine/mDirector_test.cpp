// The stage: construction and destruction, the ring of renderers, timers on the manual clock,
// hit tests, and the screen palette, with pixels read back from the window.
#include "engine/mRenderSolid.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "tests/engine/DirectorTest.h"

namespace {

using StageTest = DirectorTest;

// Walks the ring from its head by next, checking at each step that the neighbour's prev leads
// back. An empty stage has a null head and gives an empty list. The limit of 100 ends the walk if
// a broken ring never returns to its head.
std::vector<mRenderer*> Ring(mDirector* d) {
    std::vector<mRenderer*> out;
    mRenderer* r = d->renderers;
    if (!r) return out;
    do {
        out.push_back(r);
        EXPECT_EQ(r->next->prev, r);
        r = r->next;
    } while (r != d->renderers && out.size() < 100);
    return out;
}

// A new stage holds one renderer, its background, which has no hit mask and so looks for nobody.
// The pixels are read after a Tick because the window shows only what has been presented.
TEST_F(StageTest, ConstructionBuildsABlackStageOfTheClientSize) {
    mDirector* d = Stage(64, 40);
    EXPECT_EQ(d->info->width, 64);
    EXPECT_EQ(d->info->height, 40);
    EXPECT_EQ(d->info->bitCount, 8);
    ASSERT_NE(d->background, nullptr);
    EXPECT_EQ(d->background->bounds, (RECT{0, 0, 64, 40}));
    EXPECT_EQ(d->background->hitMask, 0u);
    EXPECT_EQ(d->background->stage, d);
    EXPECT_EQ(Ring(d), std::vector<mRenderer*>{d->background});
    EXPECT_NE(d->palette, nullptr);
    EXPECT_EQ(d->info->colors[100].rgbRed, 0);
    d->Tick();
    for (uint8_t p : Pixels()) ASSERT_EQ(p, 0);
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(StageTest, DestructionDetachesRenderersAndFreesEverything) {
    // Counted before the stage exists, so equal counts at the end mean that the stage gave back
    // every block it took.
    size_t blocks = TestLiveGlobalBlocks();
    mDirector* d = Stage(64, 40);
    // The probe outlives the director, so destruction has to clear its stage pointer and drop the
    // use count. Otherwise the probe would be left pointing at a freed stage.
    Probe probe({0, 0, 8, 8}, 1);
    d->AddRenderer(&probe);
    EXPECT_EQ(probe.useCount, 1);
    director.reset();
    EXPECT_EQ(probe.stage, nullptr);
    EXPECT_EQ(probe.useCount, 0);
    EXPECT_EQ(probe.detached, 1);
    EXPECT_EQ(TestLiveGlobalBlocks(), blocks);
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(StageTest, RingIsSortedByDepthWithLaterRenderersAfterEqualOnes) {
    mDirector* d = Stage(64, 40);
    Probe a({0, 0, 8, 8}, 5), b({0, 0, 8, 8}, 1), c({0, 0, 8, 8}, 5), e({0, 0, 8, 8}, 3),
        f({0, 0, 8, 8}, -1);
    // Added out of order on purpose. By depth the ring is f (-1), the background, b (1), e (3),
    // then a and c, both 5, in the order they were added.
    for (Probe* p : {&a, &b, &c, &e, &f}) d->AddRenderer(p);
    EXPECT_EQ(Ring(d), (std::vector<mRenderer*>{&f, d->background, &b, &e, &a, &c}));
    EXPECT_EQ(d->renderers, &f);
    a.SetDepth(5); // re-sorted after every renderer of its depth
    EXPECT_EQ(Ring(d), (std::vector<mRenderer*>{&f, d->background, &b, &e, &c, &a}));
    // Moving the head itself: f goes from -1 to 4, between e at 3 and c at 5, so the head passes
    // to the background.
    f.SetDepth(4);
    EXPECT_EQ(Ring(d), (std::vector<mRenderer*>{d->background, &b, &e, &f, &c, &a}));
    EXPECT_EQ(d->renderers, d->background);
    d->RemoveRenderer(d->background);
    EXPECT_EQ(d->renderers, &b);
    for (Probe* p : {&a, &b, &c, &e, &f}) d->RemoveRenderer(p);
    EXPECT_EQ(d->renderers, nullptr);
}

TEST_F(StageTest, LaterRendererOfEqualDepthIsDrawnOver) {
    mDirector* d = Stage(64, 40);
    d->SetPaletteEntries(Ramp().data(), 0, 256);
    // The two squares share 8..16 in both directions, so (10, 10) lies in both, (4, 4) only in the
    // first and (20, 20) only in the second.
    Probe first({0, 0, 16, 16}, 2, 20), second({8, 8, 24, 24}, 2, 30);
    d->AddRenderer(&first);
    d->AddRenderer(&second);
    d->Tick();
    EXPECT_EQ(Pixel(4, 4), 20);
    EXPECT_EQ(Pixel(10, 10), 30);
    EXPECT_EQ(Pixel(30, 30), 0);
    // Setting the depth it already has still moves the first probe behind its equals in the ring,
    // which puts it on top, and the shared area is redrawn.
    first.SetDepth(2);
    d->Tick();
    EXPECT_EQ(Pixel(10, 10), 20);
    EXPECT_EQ(Pixel(20, 20), 30);
}

TEST_F(StageTest, AddAndRemoveAreIgnoredForAnotherStage) {
    mDirector* d = Stage(64, 40);
    HWND other = CreateWindowExA(0, "StageTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 16, 16,
                                 nullptr, nullptr, nullptr, nullptr);
    mDirector second(other, 10);
    Probe probe({0, 0, 8, 8}, 1);
    // The second add to the same stage and the add to another one both leave a single use, a
    // single attach and a single palette notice. A renderer belongs to one stage at a time.
    d->AddRenderer(&probe);
    d->AddRenderer(&probe);
    second.AddRenderer(&probe);
    EXPECT_EQ(probe.useCount, 1);
    EXPECT_EQ(probe.attached, 1);
    EXPECT_EQ(probe.paletteChanges, 1);
    EXPECT_EQ(probe.stage, d);
    second.RemoveRenderer(&probe);
    second.ResortRenderer(&probe);
    EXPECT_EQ(probe.stage, d);
    // The one renderer left in the other stage's ring is its own background.
    EXPECT_EQ(Ring(&second).size(), 1u);
    d->RemoveRenderer(&probe);
    EXPECT_EQ(probe.useCount, 0);
    EXPECT_EQ(probe.detached, 1);
}

TEST_F(StageTest, AddComposesAtOnceAndPresentShowsIt) {
    mDirector* d = Stage(64, 40);
    d->SetPaletteEntries(Ramp().data(), 0, 256);
    d->Tick();
    Probe probe({10, 10, 20, 20}, 1, 55);
    d->AddRenderer(&probe);
    EXPECT_FALSE(probe.rendered.empty());
    // Row 15 of the composed picture is reached from topRow by rowStep. The probe's colour is
    // there already, while the window keeps the old pixel until Present.
    EXPECT_EQ(d->info->topRow[15 * d->info->rowStep + 15], 55);
    EXPECT_EQ(Pixel(15, 15), 0); // not presented yet
    d->Present();
    EXPECT_EQ(Pixel(15, 15), 55);
    // Column 9 is just left of the probe, whose left edge is 10. It must stay black even where the
    // changed area is recorded wider than the probe.
    EXPECT_EQ(Pixel(9, 15), 0);
}

TEST_F(StageTest, RemovingOrDestroyingARendererRedrawsWhatIsBehind) {
    mDirector* d = Stage(64, 40);
    d->SetPaletteEntries(Ramp().data(), 0, 256);
    Probe back({0, 0, 32, 32}, 1, 40);
    d->AddRenderer(&back);
    {
        // The inner scope destroys the front probe while it is still on the stage. Its destruction
        // has to take it out of the ring and mark its area as changed, or the next Tick would
        // leave 60 in the window.
        Probe front({8, 8, 16, 16}, 2, 60);
        d->AddRenderer(&front);
        d->Tick();
        EXPECT_EQ(Pixel(10, 10), 60);
    }
    d->Tick();
    EXPECT_EQ(Pixel(10, 10), 40);
    d->RemoveRenderer(&back);
    d->Tick();
    EXPECT_EQ(Pixel(10, 10), 0);
}

TEST_F(StageTest, RenderGetsOnlyIntersectionsInsideTheStage) {
    mDirector* d = Stage(62, 40);
    // Uses up the changes left by construction, so that the only rectangle rendered later comes
    // from adding the probe.
    d->Present();
    Probe probe({50, 0, 70, 10}, 1);
    d->AddRenderer(&probe);
    // (50, 0, 70, 10) is recorded as (48, 0, 64, 10): the probe still sees only the stage.
    ASSERT_EQ(probe.rendered.size(), 1u);
    EXPECT_EQ(probe.rendered[0], (RECT{50, 0, 62, 10}));
}

// Clock values in milliseconds. The expected overrun is the wait less the interval, as in 250 -
// 100 = 150, and an empty list means that the timer does not fire.
struct TimerCase {
    uint32_t start;
    uint32_t interval;
    uint32_t wait;
    std::vector<uint32_t> overruns;
};

// A late Tick fires once, however many periods have passed: after 250 with an interval of 100
// there is one call, not two. An interval of 0 turns the timer off. Across the wrap the clock
// reads 0x100, and only an unsigned difference gives the true 0x200 elapsed.
TEST_F(StageTest, TimersFireOncePerTickWithTheOverrun) {
    const TimerCase cases[] = {
        {1000, 100, 250, {150}},
        {1000, 100, 99, {}},
        {1000, 100, 100, {0}},
        {1000, 0, 5000, {}},
        {0xffffff00u, 100, 0x200, {0x200 - 100}}, // across the clock's wrap
    };
    for (const TimerCase& c : cases) {
        // The clock is set before the probe is added, because adding stores the current time in
        // lastFire and the wait is measured from there.
        TestSetClock(c.start);
        mDirector* d = Stage(32, 32);
        Probe probe({0, 0, 4, 4}, 1);
        probe.interval = c.interval;
        d->AddRenderer(&probe);
        EXPECT_EQ(probe.lastFire, c.start);
        TestAdvanceClock(c.wait);
        d->Tick();
        EXPECT_EQ(probe.overruns, c.overruns) << c.interval << " after " << c.wait;
        d->RemoveRenderer(&probe);
        director.reset();
    }
}

TEST_F(StageTest, NextPeriodCountsFromTheTickThatFired) {
    mDirector* d = Stage(32, 32);
    Probe probe({0, 0, 4, 4}, 1);
    probe.interval = 100;
    d->AddRenderer(&probe);
    // Fires at 250, so the next call is due at 350. Counted from the missed due time of 200 it
    // would come at 300, and the Tick at 349 would already fire.
    TestAdvanceClock(250);
    d->Tick();
    TestAdvanceClock(99);
    d->Tick();
    EXPECT_EQ(probe.overruns, (std::vector<uint32_t>{150}));
    TestAdvanceClock(1);
    d->Tick();
    EXPECT_EQ(probe.overruns, (std::vector<uint32_t>{150, 0}));
}

// The hits expected for each side in one Tick. A stays at depth 0 in (0, 0, 10, 10), and only B's
// depth and rectangle vary.
struct HitCase {
    const char* name;
    uint32_t maskA, idA, maskB, idB;
    int32_t depthB;
    RECT rectB;
    size_t hitsA, hitsB;
};

// Each side is tested separately: A is told of B when A's mask shares a bit with B's id, and the
// other way round. Mask 4 against id 2 shares none. The edge case starts at x = 10, where A's
// exclusive right edge ends, so the two touch without overlapping.
TEST_F(StageTest, HitTestsMeetMasksDepthsAndRectangles) {
    const RECT overlapping{8, 8, 20, 20}, edge{10, 0, 20, 10};
    const HitCase cases[] = {
        {"mutual", 2, 1, 1, 2, 0, overlapping, 1, 1},
        {"only A looks", 2, 1, 0, 2, 0, overlapping, 1, 0},
        {"B has no id", 2, 1, 1, 0, 0, overlapping, 0, 1},
        {"masks miss", 4, 1, 8, 2, 0, overlapping, 0, 0},
        {"edge only", 2, 1, 1, 2, 0, edge, 0, 0},
        {"depth ranges apart", 2, 1, 1, 2, 30, overlapping, 0, 0},
    };
    for (const HitCase& c : cases) {
        mDirector* d = Stage(32, 32);
        Probe a({0, 0, 10, 10}, 0), b(c.rectB, c.depthB);
        a.hitMask = c.maskA;
        a.hitId = c.idA;
        b.hitMask = c.maskB;
        b.hitId = c.idB;
        a.SetHitDepth(10);
        b.SetHitDepth(10);
        d->AddRenderer(&a);
        d->AddRenderer(&b);
        // Hits are reported anew on each Tick while the two overlap, hence twice the expected
        // number.
        d->Tick();
        d->Tick();
        EXPECT_EQ(a.hits.size(), 2 * c.hitsA) << c.name;
        EXPECT_EQ(b.hits.size(), 2 * c.hitsB) << c.name;
        for (mRenderer* h : a.hits) EXPECT_EQ(h, &b);
        for (mRenderer* h : b.hits) EXPECT_EQ(h, &a);
        d->RemoveRenderer(&a);
        d->RemoveRenderer(&b);
        director.reset();
    }
}

TEST_F(StageTest, UnchangedColoursChangeNothing) {
    mDirector* d = Stage(32, 32);
    Probe probe({0, 0, 4, 4}, 1);
    d->AddRenderer(&probe);
    std::vector<RGBQUAD> same(d->info->colors, d->info->colors + 256);
    // The reserved byte differs in every entry, so comparing whole structures would wrongly see a
    // change. The one palette notice counted below is from the adding of the probe.
    for (RGBQUAD& q : same) q.rgbReserved = 99; // never compared
    uint32_t version = d->info->paletteVersion;
    d->SetPaletteEntries(same.data(), 0, 256);
    EXPECT_EQ(probe.paletteChanges, 1);
    EXPECT_EQ(d->info->paletteVersion, version);
}

TEST_F(StageTest, NewColoursStayClearOfTheStaticOnesAndAnimateTheScreen) {
    mDirector* d = Stage(32, 32);
    Probe probe({0, 0, 4, 4}, 1);
    d->AddRenderer(&probe);
    // Copied first, because SetPaletteEntries writes into this same table and the static entries
    // are compared with their old values.
    std::vector<RGBQUAD> before(d->info->colors, d->info->colors + 256);
    std::vector<RGBQUAD> ramp = Ramp();
    d->SetPaletteEntries(ramp.data(), 0, 256);
    EXPECT_EQ(probe.paletteChanges, 2);
    PALETTEENTRY screen[256];
    TestSystemPalette(screen);
    // Entries 0..9 and 246..255 keep their colours although the ramp offers others, and the 236
    // between take the ramp's. The screen palette must agree with the stage's table in all 256.
    for (int i = 0; i < 256; i++) {
        const RGBQUAD& want = (i >= 10 && i <= 245) ? ramp[i] : before[i];
        EXPECT_EQ(d->info->colors[i].rgbRed, want.rgbRed) << i;
        EXPECT_EQ(d->info->colors[i].rgbBlue, want.rgbBlue) << i;
        EXPECT_EQ(screen[i].peRed, want.rgbRed) << i;
        EXPECT_EQ(screen[i].peGreen, want.rgbGreen) << i;
        EXPECT_EQ(screen[i].peBlue, want.rgbBlue) << i;
    }
}

TEST_F(StageTest, ShiftedRangeTakesTheMatchingEntries) {
    mDirector* d = Stage(32, 32);
    std::vector<RGBQUAD> ramp = Ramp();
    // Cutting the range at the front must move the source along with it: index 10 takes ramp[5],
    // not ramp[0]. Index 15 is past the end and stays black.
    d->SetPaletteEntries(ramp.data(), 5, 10); // entries 5..14: only 10..14 change
    for (int i = 10; i < 15; i++) EXPECT_EQ(d->info->colors[i].rgbRed, ramp[i - 5].rgbRed) << i;
    EXPECT_EQ(d->info->colors[15].rgbRed, 0);
}

// In turn: a static index, one past the table, one before it, a count of zero and a null source.
// None may notify the probe again or change a colour.
TEST_F(StageTest, RangesOfOnlyStaticColoursOrOutsideTheTableDoNothing) {
    mDirector* d = Stage(32, 32);
    Probe probe({0, 0, 4, 4}, 1);
    d->AddRenderer(&probe);
    std::vector<RGBQUAD> before(d->info->colors, d->info->colors + 256);
    RGBQUAD green{0, 200, 0, 0};
    d->SetPaletteEntries(&green, 250, 1);
    d->SetPaletteEntries(&green, 256, 1);
    d->SetPaletteEntries(&green, -1, 1);
    d->SetPaletteEntries(&green, 100, 0);
    d->SetPaletteEntries(nullptr, 100, 1);
    EXPECT_EQ(probe.paletteChanges, 1);
    for (int i = 0; i < 256; i++) EXPECT_EQ(d->info->colors[i].rgbGreen, before[i].rgbGreen);
}

} // namespace
