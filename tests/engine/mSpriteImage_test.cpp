// The sprite with a picture: placement with anchor and hot spot, drawing, frame stepping with
// loop, stop, speed and catch-up, redrawing only what changed, shared pictures, the palette
// handed to the stage, and the media calls passed on to the picture.
#include "engine/mSpriteImage.h"
#include "platform/gdi.h"
#include "tests/engine/SpriteFixtures.h"

#include <algorithm>

namespace {

using SpriteImageTest = SpriteTest;
using spritefix::FramePixels;
using spritefix::kHeight;
using spritefix::kWidth;

// Lets a test look for a rectangle without relying on the order of the records. It accepts further
// records, so callers that need an exact set check the size as well.
bool Contains(const std::vector<RECT>& records, const RECT& r) {
    return std::find(records.begin(), records.end(), r) != records.end();
}

// Size and frame delay come from the picture. Without one the position is still stored, but the
// rectangle stays empty and the interval stays 0, so a second of clock time brings no step.
// Looping is on from the start here, while a bare sprite starts with no flags.
TEST_F(SpriteImageTest, WithoutAPictureTheSpriteIsInert) {
    mDirector* d = Stage(64, 32);
    mSpriteImage s;
    EXPECT_EQ(s.flags, mSprite::kLoop);
    EXPECT_EQ(s.useHotspot, 1);
    d->AddRenderer(&s);
    s.SetPosition(10, 10, 0);
    EXPECT_EQ(s.x, 10);
    EXPECT_EQ(s.bounds, (RECT{0, 0, 0, 0}));
    EXPECT_EQ(s.interval, 0u);
    TestAdvanceClock(1000);
    d->Tick();
    EXPECT_EQ(s.frame, 0);
    d->RemoveRenderer(&s);
}

// The left edge is x minus the anchor minus the hot spot, and the top edge likewise. For "both"
// that is 40 - 4 - 3 = 33 and 20 - 1 - 2 = 17. With useHotspot 0 the last term is dropped.
TEST_F(SpriteImageTest, PlacementSubtractsTheAnchorAndTheHotSpot) {
    struct Case {
        const char* name;
        int32_t anchorX, anchorY, originX, originY, useHotspot;
        RECT bounds;
    };
    const Case cases[] = {
        {"top-left at the position", 0, 0, 0, 0, 1, {40, 20, 40 + kWidth, 20 + kHeight}},
        {"centred", kWidth / 2, kHeight / 2, 0, 0, 1, {24, 16, 24 + kWidth, 16 + kHeight}},
        {"hot spot", 0, 0, 3, 2, 1, {37, 18, 37 + kWidth, 18 + kHeight}},
        {"hot spot ignored", 0, 0, 3, 2, 0, {40, 20, 40 + kWidth, 20 + kHeight}},
        {"both", 4, 1, 3, 2, 1, {33, 17, 33 + kWidth, 17 + kHeight}},
    };
    for (const Case& c : cases) {
        mSpriteImage s;
        s.SetImage(Picture());
        s.image->frameInfo->originX = c.originX;
        s.image->frameInfo->originY = c.originY;
        s.useHotspot = c.useHotspot;
        s.SetPosition(40, 20, 0);
        // The anchor is set after the position, so SetAnchor itself has to compute the placement
        // again.
        s.SetAnchor(c.anchorX, c.anchorY);
        EXPECT_EQ(s.bounds, c.bounds) << c.name;
        EXPECT_EQ(s.hitRect, c.bounds) << c.name;
    }
    // Each pass ends with its sprite being destroyed, and as the only holder it destroys its
    // picture too.
    EXPECT_EQ(log.destroyed, 5);
}

TEST_F(SpriteImageTest, DrawsTheFrameAtItsPlacementAndNothingWhileHidden) {
    mDirector* d = Stage(96, 32);
    mSpriteImage s;
    s.SetImage(Picture());
    // Half the size as anchor puts the top-left corner at 48 - 16 = 32 and 16 - 4 = 12. The two
    // single pixels checked below lie just outside the left and the right edge.
    s.SetAnchor(kWidth / 2, kHeight / 2);
    s.SetPosition(48, 16, 0);
    d->AddRenderer(&s);
    d->Present();
    EXPECT_EQ(Shown(32, 12), FramePixels(0));
    EXPECT_EQ(Pixel(31, 12), 0);
    EXPECT_EQ(Pixel(32 + kWidth, 12 + kHeight - 1), 0);

    s.Hide();
    d->Tick();
    EXPECT_EQ(Shown(32, 12), std::vector<uint8_t>(kWidth * kHeight, 0));
    s.SetPosition(8, 20, 0); // moves while hidden; shows up at the new place
    EXPECT_EQ(s.bounds, (RECT{-8, 16, -8 + kWidth, 16 + kHeight}));
    // Clears what is pending, so the picture can come back only through the redraw that Show asks
    // for.
    d->Present();
    s.Show();
    d->Tick();
    // The left edge is at -8, so the first 8 columns are cut off and stage column 0 shows column 8
    // of the picture.
    EXPECT_EQ(Pixel(0, 16), FramePixels(0)[8]);
    d->RemoveRenderer(&s);
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(SpriteImageTest, FramesLoopOrStopOnTheLastOneWithTheTimerOff) {
    for (bool loop : {true, false}) {
        mDirector* d = Stage(64, 32);
        mSpriteImage s;
        s.SetImage(Picture(12, 40));
        s.SetLoop(loop);
        d->AddRenderer(&s);
        // Thirteen steps go past the end of 12 frames. Looping gives 0 at step 12 and 1 at step
        // 13; without it the frame reaches 11 at step 11 and stays there.
        for (int step = 1; step <= 13; step++) {
            TestAdvanceClock(40);
            d->Tick();
            int want = loop ? step % 12 : std::min(step, 11);
            ASSERT_EQ(s.frame, want) << loop << " step " << step;
            EXPECT_EQ(s.image->frameInfo->current, want);
            EXPECT_EQ(Shown(0, 0), FramePixels(want)) << loop << " step " << step;
        }
        // Interval 0 is how the timer is off: once the last frame stands, the stage has nothing
        // more to time for this sprite.
        EXPECT_EQ(s.interval, loop ? 40u : 0u);
        d->RemoveRenderer(&s);
        // The stage is destroyed before the next pass makes its own.
        director.reset();
    }
}

// The step goes from -2 to -1, which as an unsigned number is far above 12, so one comparison
// covers both ends. Looping then starts again at 0, and stopping picks the last frame, 11, with
// interval 0. A signed comparison would let -1 through as a frame number.
TEST_F(SpriteImageTest, AFramePastTheEndComparedUnsignedWrapsOrStops) {
    for (bool loop : {true, false}) {
        mSpriteImage s;
        s.SetImage(Picture(12, 40));
        s.SetLoop(loop);
        s.frame = -2; // as a script could leave it: the next step is -1
        s.OnTimer(0);
        EXPECT_EQ(s.frame, loop ? 0 : 11);
        EXPECT_EQ(s.image->frameInfo->current, loop ? 0 : 11);
        EXPECT_EQ(s.interval, loop ? 40u : 0u);
    }
}

TEST_F(SpriteImageTest, SpeedScalesTheFrameDelay) {
    struct Case {
        uint32_t percent, interval;
    };
    // The wait is the frame delay times 100 divided by the speed: 40 * 100 / 50 = 80 and 40 * 100
    // / 200 = 20. Speed 0 gives 0, which must be handled apart from the division.
    const Case cases[] = {{100, 40}, {50, 80}, {200, 20}, {0, 0}};
    for (const Case& c : cases) {
        mSpriteImage s;
        // The speed is set before there is a picture, so SetImage has to apply it when it takes
        // over the frame delay.
        s.SetSpeed(c.percent);
        s.SetImage(Picture(12, 40));
        EXPECT_EQ(s.interval, c.interval) << c.percent;
        // Called directly, since with speed 0 no timer would come. The step sets the interval anew
        // and must scale it again.
        s.OnTimer(0);
        EXPECT_EQ(s.frame, 1);
        EXPECT_EQ(s.interval, c.interval) << c.percent;
    }
}

TEST_F(SpriteImageTest, CatchUpSkipsFramesAndShortensTheNextWait) {
    struct Case {
        bool catchUp;
        int32_t frame;
        uint32_t interval;
    };
    // After 140 ms the step due at 40 is 100 ms late. With catch-up it makes one step, then one
    // more for each full interval in the lateness: 100 to 60, 60 to 20, three in all. The
    // remaining 20 ms come off the next wait, 40 - 20 = 20. Without catch-up there is one step and
    // a full wait of 40.
    for (const Case& c : {Case{true, 3, 20}, Case{false, 1, 40}}) {
        mDirector* d = Stage(64, 32);
        mSpriteImage s;
        // No colour change: that would redraw the whole stage and hide stale areas.
        s.SetImage(Picture(12, 40, -1));
        s.SetCatchUp(c.catchUp);
        s.SetPosition(0, 0, 0); // placed: the step redraws changed areas only
        d->AddRenderer(&s);
        // The first full draw is done here, so what the late tick shows depends on the areas that
        // the steps themselves mark for redrawing.
        d->Present();
        TestAdvanceClock(140); // 100 ms late
        d->Tick();
        EXPECT_EQ(s.frame, c.frame);
        EXPECT_EQ(s.image->frameInfo->current, c.frame);
        EXPECT_EQ(s.interval, c.interval);
        // Every skipped frame's change is redrawn: no block of an earlier frame is left.
        EXPECT_EQ(Shown(0, 0), FramePixels(c.frame));
        d->RemoveRenderer(&s);
        director.reset();
    }
}

TEST_F(SpriteImageTest, StandingStillRedrawsOnlyTheChangedAreaMovingBothRectangles) {
    mDirector* d = Stage(96, 32);
    mSpriteImage s;
    s.SetImage(Picture(12, 40));
    s.SetPosition(32, 8, 0);
    d->AddRenderer(&s);
    d->Present();

    TestAdvanceClock(40);
    // RunTimers steps the frame without presenting, which leaves the records to be read. The
    // block's columns 0 to 7 and rows 2 to 5 at (32, 8) make the rectangle from (32, 10) to (40,
    // 14).
    d->RunTimers(); // frame 1: the blocks at columns 0 to 7, rows 2 to 5
    EXPECT_EQ(Records(), (std::vector<RECT>{{32, 10, 40, 14}}));
    d->Present();

    // A move must redraw the whole picture at the new place and clear the old one. The rectangles
    // overlap in no row, so they stay two records.
    s.SetPosition(32, 20, 0);
    std::vector<RECT> records = Records();
    EXPECT_EQ(records.size(), 2u);
    EXPECT_TRUE(Contains(records, {32, 8, 32 + kWidth, 8 + kHeight}));
    EXPECT_TRUE(Contains(records, {32, 20, 32 + kWidth, 20 + kHeight}));
    d->Present();

    s.Hide();
    // Takes away the record made by Hide, so the next check sees only what the move adds.
    d->Present();
    // A hidden sprite still updates its rectangle, but it asks for no redraw. Show then marks only
    // the place where the sprite is now, as nothing of it is left at the old one.
    s.SetPosition(0, 0, 0);
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(s.bounds, (RECT{0, 0, kWidth, kHeight}));
    s.Show();
    EXPECT_EQ(Records(), (std::vector<RECT>{{0, 0, kWidth, kHeight}}));
    d->RemoveRenderer(&s);
}

// A picture drawn with its background transparent redraws, when it moves, only what it puts
// down at the new place and what it drew at the old one, and still leaves no trace behind:
// moves near and far, with and without a new frame, and a move just after the transparency
// was turned off, when the whole rectangle was drawn.
TEST_F(SpriteImageTest, AMovingTransparentPictureRedrawsWhatItDrawsAndLeavesNoTrace) {
    mDirector* d = Stage(96, 32);
    mSpriteImage s;
    s.SetImage(Picture(12, 40, -1)); // one palette throughout: the background keeps its index
    s.image->SetTransparent(spritefix::kBackIndex);
    s.SetPosition(10, 4, 0);
    d->AddRenderer(&s);
    d->Tick();
    // Pixel (0, 0) lies outside the sprite, which is placed at (10, 4), so it gives the plain
    // background.
    const uint8_t background = d->info->topRow[0];
    // The stage as a full redraw makes it: the background, and the frame's block at the
    // sprite's place.
    auto expectStage = [&](bool opaque) {
        const std::vector<uint8_t> frame = FramePixels(s.frame);
        for (int32_t y = 0; y < 32; y++)
            for (int32_t x = 0; x < 96; x++) {
                uint8_t want = background;
                // The sprite has no anchor offset here, so its position is the picture's top-left
                // corner and the difference is the place within the frame.
                int32_t fx = x - s.x, fy = y - s.y;
                if (fx >= 0 && fx < kWidth && fy >= 0 && fy < kHeight) {
                    uint8_t p = frame[size_t(fy) * kWidth + size_t(fx)];
                    if (opaque || p != spritefix::kBackIndex) want = p;
                }
                // Rows are addressed with the stage's own row step and not its width. A failed
                // ASSERT leaves only this lambda; the steps after it still run.
                ASSERT_EQ(d->info->topRow[y * d->info->rowStep + x], want) << x << "," << y;
            }
    };
    expectStage(false);

    struct Step {
        const char* what;
        int32_t x, y;
        bool nextFrame;
    };
    const Step steps[] = {
        {"a pixel right and down", 11, 5, false},
        {"back, with a new frame", 9, 3, true},
        {"far away", 60, 20, false},
        {"overlapping its old place, with a new frame", 62, 18, true},
        {"still, with a new frame", 62, 18, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.nextFrame) {
            // The new frame is stepped before the move, so one redraw has to cover both the frame
            // change and the change of place.
            TestAdvanceClock(40);
            d->RunTimers();
        }
        // Kept because SetPosition overwrites y, and the rows of the old place are needed for the
        // check. Going from y 4 to 5 allows rows 6 to 9 and 7 to 10.
        const int32_t oldY = s.y;
        s.SetPosition(step.x, step.y, 0);
        // Only the rows of the block (2 to 5) at the old and the new place are redrawn, not
        // the picture's whole rectangle.
        auto blockRow = [&](int32_t row) {
            return (row >= oldY + 2 && row < oldY + 6) || (row >= step.y + 2 && row < step.y + 6);
        };
        // The records are read before Tick, which presents the stage and uses them up.
        for (const RECT& r : Records())
            for (int32_t row = r.top; row < r.bottom; row++) EXPECT_TRUE(blockRow(row)) << row;
        d->Tick();
        expectStage(false);
    }

    // Drawn whole at the same place, then moved: the whole old rectangle is redrawn.
    s.image->EnableTransparency(0);
    // The rectangle is marked by hand so that the picture is drawn in full, background included,
    // before it moves. Only then does the old place hold pixels that a transparent picture would
    // not have drawn.
    d->Invalidate(&s.bounds, 1);
    d->Tick();
    expectStage(true);
    s.SetPosition(30, 10, 0);
    d->Tick();
    expectStage(true);
    d->RemoveRenderer(&s);
}

TEST_F(SpriteImageTest, PausedTimerDoesNothingAndMediaCallsReachThePicture) {
    mDirector* d = Stage(64, 32);
    mSpriteImage s;
    s.SetImage(Picture(12, 40));
    d->AddRenderer(&s);
    // The pairs are the arguments that the picture's play call received. Attaching and Play give 0
    // as the second one, Resume gives 1.
    EXPECT_EQ(log.plays, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
    s.Pause();
    EXPECT_EQ(log.pauses, 1);
    // Ten intervals pass while paused. They bring no frame, and after Resume a single interval
    // brings only frame 1, so the paused time is not made up.
    TestAdvanceClock(400);
    d->Tick();
    EXPECT_EQ(s.frame, 0);
    s.Resume();
    EXPECT_EQ(log.plays.back(), std::make_pair(0, 1));
    TestAdvanceClock(40);
    d->Tick();
    EXPECT_EQ(s.frame, 1);
    s.Play(4);
    // The argument of Play is the instruction at which the script goes on. The picture does not
    // get it: its pair is still (0, 0).
    EXPECT_EQ(s.pc, 4);
    EXPECT_EQ(log.plays.back(), std::make_pair(0, 0));
    d->RemoveRenderer(&s);
    EXPECT_EQ(log.stops, 1);
}

TEST_F(SpriteImageTest, AttachingWhilePausedKeepsItPaused) {
    mDirector* d = Stage(64, 32);
    mSpriteImage s;
    s.SetImage(Picture(12, 40));
    s.Pause();
    // A value other than 0 shows whether attaching starts the sprite again, which would set pc
    // back to 0.
    s.pc = 5;
    d->AddRenderer(&s);
    EXPECT_EQ(s.pc, 5);
    EXPECT_TRUE(log.plays.empty());
    // The interval is set even though the sprite is paused, so Resume has a running timer to
    // continue with.
    EXPECT_EQ(s.interval, 40u);
    d->RemoveRenderer(&s);
}

TEST_F(SpriteImageTest, CopiesShareOnePictureThatTheLastHolderDestroys) {
    mDirector* d = Stage(96, 32);
    auto first = std::make_unique<mSpriteImage>();
    first->SetImage(Picture(12, 40));
    first->useHotspot = 0;
    first->SetPosition(0, 0, 0);
    mImageBitmap* image = first->image;
    auto second = std::make_unique<mSpriteImage>();
    second->CopyFrom(first.get());
    // A copy onto itself must return early. Taking or releasing a hold on its own picture would
    // upset the use count, which has to be 2 below.
    second->CopyFrom(second.get()); // itself: nothing
    EXPECT_EQ(second->image, image);
    EXPECT_EQ(second->useHotspot, 0);
    EXPECT_EQ(image->useCount, 2);
    EXPECT_EQ(second->interval, 40u);

    // Noted before either sprite is attached, to show at the end that every hold taken on the
    // stage was given back.
    int32_t stageHolders = d->useCount;
    d->AddRenderer(first.get());
    d->AddRenderer(second.get());
    // The picture has one target for all its sprites, so detaching the first must not clear it
    // while the second is still attached.
    d->RemoveRenderer(first.get());
    EXPECT_EQ(image->target, d) << "the other sprite still draws with it";
    d->RemoveRenderer(second.get());
    EXPECT_EQ(image->target, nullptr);
    EXPECT_EQ(d->useCount, stageHolders);

    first.reset();
    EXPECT_EQ(log.destroyed, 0);
    EXPECT_EQ(image->useCount, 1);
    second.reset();
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(SpriteImageTest, SpritesSharingAPictureShowTheirOwnFrames) {
    mDirector* d = Stage(96, 32);
    mSpriteImage still, running;
    still.SetImage(Picture(12, 40));
    still.SetPosition(0, 0, 0);
    running.CopyFrom(&still);
    running.SetPosition(48, 16, 0);
    // Paused only after the copy was made, because CopyFrom also takes over the flags and would
    // have paused the other sprite too.
    still.Pause();
    d->AddRenderer(&still);
    d->AddRenderer(&running);
    TestAdvanceClock(40);
    // Marking the whole stage makes both sprites draw in the same tick. The shared picture has one
    // current frame, so it must be set to the sprite's own frame before each drawing: 0 for one, 1
    // for the other.
    Invalidate(0, 0, 96, 32);
    d->Tick();
    EXPECT_EQ(running.frame, 1);
    EXPECT_EQ(Shown(0, 0), FramePixels(0));
    EXPECT_EQ(Shown(48, 16), FramePixels(1));
    d->RemoveRenderer(&still);
    d->RemoveRenderer(&running);
}

// As the scene runs its sprites of a kind: one picture, all stepped by the same tick while
// they drift. The frame is decoded once for all of them, and each shows it.
TEST_F(SpriteImageTest, SpritesSharingAPictureInStepDecodeEachFrameOnce) {
    mDirector* d = Stage(128, 48);
    mSpriteImage sprites[3];
    sprites[0].SetImage(Picture(12, 40));
    for (int k = 1; k < 3; k++) sprites[k].CopyFrom(&sprites[0]);
    for (int k = 0; k < 3; k++) {
        // The sprites are 40 columns apart and drift together, so they do not cover one another.
        // The last one starts at column 80 and reaches 94, which leaves 34 columns of the stage
        // for its width.
        sprites[k].SetPosition(40 * k, 12 * k, 0);
        d->AddRenderer(&sprites[k]);
    }
    // Draws frame 0 first, so that its decoding is not counted in the steps below.
    d->Tick();
    for (int step = 1; step <= 14; step++) {
        TestAdvanceClock(40);
        for (mSpriteImage& s : sprites) s.SetPosition(s.x + 1, s.y + (step % 2), 0);
        // Set back after the moves and just before the tick, so the count covers only what
        // stepping and drawing three sprites cost. It must be 1 at step 12 as well, where the
        // frames wrap from 11 to 0.
        log.decodingSeeks = 0;
        d->Tick();
        EXPECT_EQ(log.decodingSeeks, 1) << "step " << step;
        for (mSpriteImage& s : sprites) {
            EXPECT_EQ(s.frame, step % 12);
            EXPECT_EQ(Shown(s.x, s.y), FramePixels(step % 12)) << "step " << step;
        }
    }
    for (mSpriteImage& s : sprites) d->RemoveRenderer(&s);
}

TEST_F(SpriteImageTest, StageDestroyedFirstLeavesNoPictureTargetingIt) {
    mDirector* d = Stage(64, 32);
    auto first = std::make_unique<mSpriteImage>();
    first->SetImage(Picture(12, 40));
    auto second = std::make_unique<mSpriteImage>();
    second->CopyFrom(first.get());
    d->AddRenderer(first.get());
    d->AddRenderer(second.get());
    // The stage goes while both sprites are attached. It has to detach them: each passes a stop to
    // the one picture, which makes two, and the target is cleared so that the sprites can later be
    // destroyed without reaching for the stage.
    director.reset();
    EXPECT_EQ(first->image->target, nullptr);
    EXPECT_EQ(log.stops, 2);
    first.reset();
    second.reset();
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(SpriteImageTest, SetImageReleasesTheOldPictureAndKeepsTheSameOne) {
    mDirector* d = Stage(64, 32);
    mSpriteImage s;
    s.SetImage(Picture(12, 40));
    d->AddRenderer(&s);
    mImageBitmap* held = s.image;
    // Giving the sprite the picture it already holds must not release it first. At a use count of
    // 1 that would destroy the picture about to be kept.
    s.SetImage(held);
    EXPECT_EQ(log.destroyed, 0);
    EXPECT_EQ(held->useCount, 1);
    EXPECT_EQ(held->target, d);

    // The change happens while the sprite is attached, so the new picture has to be given the
    // stage as its target and its own delay of 60 at once.
    s.SetImage(Picture(4, 60));
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(s.image->target, d);
    EXPECT_EQ(s.interval, 60u);
    // The sprite stays attached without a picture and is removed from the stage in that state.
    s.SetImage(nullptr);
    EXPECT_EQ(log.destroyed, 2);
    d->RemoveRenderer(&s);
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(SpriteImageTest, PictureColoursReachTheStageAndTheScreen) {
    const flc::Palette base = spritefix::BasePalette();
    mDirector* d = Stage(64, 32);
    mSpriteImage s;
    s.SetImage(Picture(12, 40));
    d->AddRenderer(&s);
    const RGBQUAD* stage = d->info->colors;
    for (int i : {10, 60, 100, 245}) {
        EXPECT_EQ(stage[i].rgbRed, base[i].red) << i;
        EXPECT_EQ(stage[i].rgbBlue, base[i].blue) << i;
    }
    // Two steps bring frame 2, by which colour 100 has its new value. It is looked for in the
    // stage's colour table and then in the system palette, since the change must travel through
    // both.
    for (int step = 0; step < 2; step++) {
        TestAdvanceClock(40);
        d->Tick();
    }
    EXPECT_EQ(s.frame, 2);
    EXPECT_EQ(stage[100].rgbRed, spritefix::kNewColor.red);
    EXPECT_EQ(stage[100].rgbBlue, spritefix::kNewColor.blue);
    PALETTEENTRY screen[256];
    TestSystemPalette(screen);
    EXPECT_EQ(screen[100].peBlue, spritefix::kNewColor.blue);
    EXPECT_EQ(screen[100].peGreen, spritefix::kNewColor.green);
    d->RemoveRenderer(&s);
}

TEST_F(SpriteImageTest, RemappedPictureKeepsItsColoursToItself) {
    mDirector* d = Stage(64, 32);
    mSpriteImage s;
    s.SetImage(Picture(12, 40));
    // Remapping is switched on before attaching, because attaching is when a picture's colours are
    // handed to the stage.
    s.image->EnableRemap(1);
    d->AddRenderer(&s);
    EXPECT_EQ(d->info->colors[100].rgbRed, 0);
    d->RemoveRenderer(&s);
}

TEST_F(SpriteImageTest, APictureThatFailsToOpenLeavesAnInertSprite) {
    mDirector* d = Stage(64, 32);
    std::vector<uint8_t> garbage(300, 0x5A);
    auto* image = new RecordingFlic(&log);
    image->OpenMemory(garbage.data(), int32_t(garbage.size()));
    mSpriteImage s;
    // The sprite takes the picture although it could not be opened, and it owns it like any other:
    // it is destroyed by SetImage(nullptr) below.
    s.SetImage(image);
    EXPECT_FALSE(TestMessageBoxes().empty()) << "the reader reports its own failure";
    s.SetPosition(8, 8, 0);
    d->AddRenderer(&s);
    EXPECT_EQ(s.interval, 0u);
    TestClearMessageBoxes(); // the reader's reports; the sprite adds none of its own
    Invalidate(0, 0, 64, 32);
    d->Tick();
    // The interval is 0, so no timer would call this. The direct call shows that a step without
    // usable frames does no harm either.
    s.OnTimer(0);
    for (uint8_t p : Pixels()) ASSERT_EQ(p, 0);
    d->RemoveRenderer(&s);
    s.SetImage(nullptr);
    EXPECT_EQ(log.destroyed, 1);
    // Each message left over becomes a failure with its own text, which tells more than a check
    // for an empty list.
    for (const RecordedMessageBox& box : TestMessageBoxes())
        ADD_FAILURE() << box.caption << ": " << box.text;
}

} // namespace
