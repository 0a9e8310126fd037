// Renderers: the hit-depth range, depth changes on and off a stage, and the solid fill.
#include "engine/mRenderSolid.h"
#include "tests/engine/DirectorTest.h"

namespace {

using RendererTest = DirectorTest;

// Checks how a renderer keeps its hit-depth range, and how it and the solid fill behave before,
// during and after their time on a director's stage. The renderers start off the stage and join
// through AddRenderer, the point at which a solid's colour becomes a palette index. Later changes
// are checked in the fields themselves and in what the director makes of them, as recorded
// rectangles after a change or as pixels after a Tick.
TEST_F(RendererTest, FreshRendererIsOffStageWithASymmetricRange) {
    mRenderer r;
    EXPECT_EQ(r.stage, nullptr);
    EXPECT_EQ(r.hitMask, 0xffffffffu);
    EXPECT_EQ(r.hitDepth, 32767);
    EXPECT_EQ(r.hitDepthHigh, 16383);
    EXPECT_EQ(r.hitDepthLow, -16383);
}

struct SpanCase {
    int32_t depth, span, low, high;
};

// Half the span, cut toward zero, lies on each side of the depth: 11 / 2 is 5, so depth 100 gives
// 95 to 105, while spans -1, 0 and 1 leave 100 alone. The spans -2 and -100 give 0 to 32767
// whatever the depth.
TEST_F(RendererTest, HitDepthSpans) {
    const SpanCase cases[] = {
        {100, 10, 95, 105}, {100, 11, 95, 105}, {100, -2, 0, 32767},  {100, -1, 100, 100},
        {100, 0, 100, 100}, {100, 1, 100, 100}, {-7, -100, 0, 32767}, {0, 32767, -16383, 16383},
    };
    for (const SpanCase& c : cases) {
        mRenderer r;
        r.depth = c.depth;
        r.SetHitDepth(c.span);
        EXPECT_EQ(r.hitDepth, c.span);
        EXPECT_EQ(r.hitDepthLow, c.low) << c.depth << " span " << c.span;
        EXPECT_EQ(r.hitDepthHigh, c.high) << c.depth << " span " << c.span;
    }
}

TEST_F(RendererTest, SetDepthRecentresTheRangeOnlyOnAStage) {
    mDirector* d = Stage(32, 32);
    mRenderer off, on;
    off.SetHitDepth(10);
    on.SetHitDepth(10);
    off.SetDepth(50);
    EXPECT_EQ(off.depth, 50);
    EXPECT_EQ(off.hitDepthLow, -5);
    EXPECT_EQ(off.hitDepthHigh, 5);
    d->AddRenderer(&on);
    // Uses up what joining the stage recorded, so that the rectangle found at the end can only
    // come from SetDepth.
    d->Present();
    on.bounds = RECT{0, 0, 8, 8};
    on.SetDepth(50);
    EXPECT_EQ(on.hitDepthLow, 45);
    EXPECT_EQ(on.hitDepthHigh, 55);
    EXPECT_EQ(Records(), (std::vector<RECT>{{0, 0, 8, 8}}));
}

TEST_F(RendererTest, SolidTakesItsColourIndexWhenItJoins) {
    mDirector* d = Stage(32, 32);
    const RECT area{4, 4, 12, 12};
    mRenderSolid solid(&area);
    EXPECT_EQ(solid.bounds, area);
    EXPECT_EQ(solid.hitRect, area);
    const RGBQUAD red{0, 0, 255, 0};
    solid.SetColor(&red);
    EXPECT_EQ(solid.colorIndex, 0); // no stage yet
    d->AddRenderer(&solid);
    EXPECT_EQ(solid.colorIndex, 249); // the static red
    d->Tick();
    EXPECT_EQ(Pixel(4, 4), 249);
    EXPECT_EQ(Pixel(11, 11), 249);
    EXPECT_EQ(Pixel(12, 12), 0);
    EXPECT_EQ(Pixel(3, 4), 0);
}

TEST_F(RendererTest, SetColorOnAStageRedrawsItsBounds) {
    mDirector* d = Stage(32, 32);
    // Gets the first drawing of the stage out of the way; the white pixels below then depend on
    // SetColor asking for a redraw.
    d->Tick();
    const RGBQUAD white{255, 255, 255, 0};
    d->background->SetColor(&white);
    EXPECT_EQ(d->background->colorIndex, 255);
    d->Tick();
    for (uint8_t p : Pixels()) ASSERT_EQ(p, 255);
}

TEST_F(RendererTest, SolidFollowsAPaletteChange) {
    mDirector* d = Stage(32, 32);
    const RGBQUAD shade{10, 20, 30, 0};
    const RECT area{0, 0, 8, 8};
    mRenderSolid solid(&area);
    solid.SetColor(&shade);
    d->AddRenderer(&solid);
    int32_t before = solid.colorIndex;
    std::vector<RGBQUAD> colors(d->info->colors, d->info->colors + 256);
    colors[123] = shade;
    d->SetPaletteEntries(colors.data(), 0, 256);
    // Shows that index 123 came from the palette change and was not already the nearest match.
    EXPECT_NE(before, 123);
    EXPECT_EQ(solid.colorIndex, 123);
    d->Tick();
    EXPECT_EQ(Pixel(0, 0), 123);
}

TEST_F(RendererTest, DestroyingARendererOnAStageLeavesIt) {
    mDirector* d = Stage(32, 32);
    const RGBQUAD red{0, 0, 255, 0};
    const RECT area{0, 0, 8, 8};
    auto* solid = new mRenderSolid(&area);
    solid->SetColor(&red);
    d->AddRenderer(solid);
    d->Tick();
    EXPECT_EQ(Pixel(2, 2), 249);
    delete solid;
    EXPECT_EQ(d->renderers, d->background);
    // The renderers form a ring, so a background left alone is its own neighbour.
    EXPECT_EQ(d->background->next, d->background);
    d->Tick();
    EXPECT_EQ(Pixel(2, 2), 0);
    EXPECT_TRUE(TestMessageBoxes().empty()); // no "Still in use"
}

} // namespace
