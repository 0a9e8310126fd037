// The bare sprite: moving and re-sorting, counted hiding, timer steps with pause and
// catch-up, speed, hits, children, and copies that share children.
#include "engine/mSprite.h"
#include "tests/engine/SpriteFixtures.h"

#include <algorithm>

namespace {

using BareSpriteTest = SpriteTest;

// A sprite whose rectangles are given, as mSpriteImage would compute them.
std::unique_ptr<mSprite> SpriteAt(const RECT& area) {
    auto s = std::make_unique<mSprite>();
    // The position stays at 0, so a later SetPosition shifts both rectangles by exactly the
    // coordinates it is given.
    s->bounds = area;
    s->hitRect = area;
    return s;
}

bool Contains(const std::vector<RECT>& records, const RECT& r) {
    return std::find(records.begin(), records.end(), r) != records.end();
}

// Speed is a percentage, so 100 is the normal pace. Interval 0 means that no timer runs until
// something sets one, and script and children are null until they are first needed.
TEST_F(BareSpriteTest, SpriteStartsShownRunningAtFullSpeed) {
    mSprite s;
    EXPECT_EQ(s.speed, 100u);
    EXPECT_EQ(s.flags, 0u);
    EXPECT_EQ(s.hideCount, 0);
    EXPECT_EQ(s.script, nullptr);
    EXPECT_EQ(s.children, nullptr);
    EXPECT_EQ(s.interval, 0u);
}

TEST_F(BareSpriteTest, SetPositionMovesBothRectanglesAndRedrawsNewAndOld) {
    mDirector* d = Stage(64, 32);
    auto s = SpriteAt({0, 0, 8, 4});
    // Smaller than the drawn area by one pixel on each side, to show that both rectangles are
    // shifted by the same distance and neither is computed from the other: (1, 1) becomes (21,
    // 17).
    s->hitRect = {1, 1, 7, 3};
    d->AddRenderer(s.get());
    d->Present();
    s->SetPosition(20, 16, 0);
    EXPECT_EQ(s->x, 20);
    EXPECT_EQ(s->y, 16);
    EXPECT_EQ(s->bounds, (RECT{20, 16, 28, 20}));
    EXPECT_EQ(s->hitRect, (RECT{21, 17, 27, 19}));
    std::vector<RECT> records = Records();
    EXPECT_EQ(records.size(), 2u);
    EXPECT_TRUE(Contains(records, {0, 0, 8, 4}));
    EXPECT_TRUE(Contains(records, {20, 16, 28, 20}));

    // MoveBy takes distances, not a place: 20 - 4 = 16 and 16 + 2 = 18.
    s->MoveBy(-4, 2, 0);
    EXPECT_EQ(s->bounds, (RECT{16, 18, 24, 22}));
    d->RemoveRenderer(s.get());
}

TEST_F(BareSpriteTest, SetPositionChangesDepthOnlyWhenPositiveAndDifferent) {
    struct Case {
        int32_t newDepth;
        int32_t depthAfter;
        bool resorted; // moved behind the probe of equal depth
    };
    // A depth of 0 or below means that the present one is kept. The position is unchanged in these
    // cases, so only the depth can alter the order.
    const Case cases[] = {{0, 5, false}, {-3, 5, false}, {5, 5, false}, {9, 9, true}};
    for (const Case& c : cases) {
        mDirector* d = Stage(32, 32);
        auto s = SpriteAt({0, 0, 4, 4});
        s->depth = 5;
        Probe probe({0, 0, 4, 4}, 5);
        d->AddRenderer(s.get());
        d->AddRenderer(&probe); // after the sprite: equal depths keep their order
        s->SetPosition(0, 0, c.newDepth);
        EXPECT_EQ(s->depth, c.depthAfter) << c.newDepth;
        // The sprite started in front of the probe in the list. It follows the probe only if the
        // change from 5 to 9 made the stage sort it in again.
        EXPECT_EQ(probe.next == s.get(), c.resorted) << c.newDepth;
        d->RemoveRenderer(s.get());
        d->RemoveRenderer(&probe);
        director.reset();
    }
}

// The count goes down with Hide and up with Show: -1, -2, -1, 0. The sprite is hidden while it is
// below 0, so two hides need two shows.
TEST_F(BareSpriteTest, HidesAreCountedAndExtraShowsIgnored) {
    mDirector* d = Stage(32, 32);
    auto s = SpriteAt({8, 8, 16, 12});
    d->AddRenderer(s.get());
    d->Present();
    s->Hide();
    EXPECT_EQ(s->flags & mSprite::kHidden, mSprite::kHidden);
    EXPECT_EQ(Records(), (std::vector<RECT>{{8, 8, 16, 12}}));
    d->Present();
    s->Hide();
    s->Show();
    EXPECT_EQ(s->hideCount, -1);
    EXPECT_EQ(s->flags & mSprite::kHidden, mSprite::kHidden);
    EXPECT_TRUE(Records().empty()) << "only the first Hide and the last Show redraw";
    s->Show();
    EXPECT_EQ(s->hideCount, 0);
    EXPECT_EQ(s->flags & mSprite::kHidden, 0u);
    EXPECT_EQ(Records(), (std::vector<RECT>{{8, 8, 16, 12}}));
    d->Present();
    // A Show without a Hide must leave the count at 0. At 1, the next Hide would only bring it
    // back to 0 and the sprite would stay visible.
    s->Show();
    EXPECT_EQ(s->hideCount, 0);
    EXPECT_TRUE(Records().empty());
    d->RemoveRenderer(s.get());
}

// The lateness is the wait less the interval, 140 - 40 = 100. With catch-up one step is followed
// by another while a full interval remains: 100, 60, 20, which makes three. The flag kStepAgain
// serves only during this loop and must be clear afterwards.
TEST_F(BareSpriteTest, TimerStepsOnceOrCatchesUpWithTheLateness) {
    struct Case {
        const char* name;
        bool catchUp, paused;
        uint32_t interval, wait;
        int32_t frames;
    };
    const Case cases[] = {
        {"on time", false, false, 40, 40, 1},
        {"late without catch-up", false, false, 40, 140, 1},
        {"late with catch-up: 100 - 40 - 40 = 20", true, false, 40, 140, 3},
        {"paused", true, true, 40, 140, 0},
    };
    for (const Case& c : cases) {
        mDirector* d = Stage(32, 32);
        auto s = SpriteAt({0, 0, 4, 4});
        s->SetCatchUp(c.catchUp);
        if (c.paused) s->Pause();
        // A bare sprite has no picture to supply a delay, so the interval is given by hand before
        // the stage starts timing.
        s->interval = c.interval;
        d->AddRenderer(s.get());
        TestAdvanceClock(c.wait);
        d->Tick();
        EXPECT_EQ(s->frame, c.frames) << c.name;
        EXPECT_EQ(s->flags & mSprite::kStepAgain, 0u) << c.name;
        d->RemoveRenderer(s.get());
        director.reset();
    }
}

// Taking an interval of 0 off the lateness would never use it up, so this case has to end after
// the first step.
TEST_F(BareSpriteTest, CatchUpWithAZeroIntervalMakesOneStep) {
    mSprite s;
    s.SetCatchUp(1);
    s.OnTimer(1000);
    EXPECT_EQ(s.frame, 1);
}

TEST_F(BareSpriteTest, AttachPlaysFromTheStartUnlessPaused) {
    mDirector* d = Stage(32, 32);
    mSprite running, paused;
    running.pc = 7;
    paused.pc = 7;
    paused.Pause();
    d->AddRenderer(&running);
    d->AddRenderer(&paused);
    EXPECT_EQ(running.pc, 0);
    EXPECT_EQ(paused.pc, 7);
    EXPECT_EQ(paused.flags & mSprite::kPaused, mSprite::kPaused);
    // Resume only clears the paused flag. The script goes on at instruction 7, where a fresh play
    // would set it to 0.
    paused.Resume();
    EXPECT_EQ(paused.flags & mSprite::kPaused, 0u);
    EXPECT_EQ(paused.pc, 7);
    d->RemoveRenderer(&running);
    d->RemoveRenderer(&paused);
}

TEST_F(BareSpriteTest, SetSpeedRescalesThePendingInterval) {
    struct Case {
        uint32_t percent, interval, after;
    };
    // The sprites start at speed 100, so the new interval is the old one times 100 divided by the
    // new speed: 60 * 100 / 50 = 120. Speed 0 gives 0 and must not reach the division, and an
    // interval of 0 stays 0 at any speed.
    const Case cases[] = {{50, 60, 120}, {200, 60, 30}, {100, 60, 60}, {300, 0, 0}, {0, 60, 0}};
    for (const Case& c : cases) {
        mSprite s;
        s.interval = c.interval;
        s.SetSpeed(c.percent);
        EXPECT_EQ(s.speed, c.percent);
        EXPECT_EQ(s.interval, c.after) << c.percent;
    }
}

TEST_F(BareSpriteTest, FlagSettersSetAndClear) {
    mSprite s;
    // Any value other than 0 switches a flag on. The exact comparison shows that 5 and -1 set just
    // their own flag and bring none of their other bits along.
    s.SetCatchUp(5);
    s.SetLoop(-1);
    EXPECT_EQ(s.flags, mSprite::kCatchUp | mSprite::kLoop);
    s.SetCatchUp(0);
    EXPECT_EQ(s.flags, mSprite::kLoop);
    s.SetLoop(0);
    EXPECT_EQ(s.flags, 0u);
}

TEST_F(BareSpriteTest, HitsKeepOnePendingFlagAndTheLastHitter) {
    mDirector* d = Stage(32, 32);
    auto s = SpriteAt({0, 0, 8, 8});
    // The hit ids 1 and 3 both share a bit with this mask, so either probe counts as a hitter
    // where the rectangles overlap.
    s->hitMask = 1;
    Probe first({4, 4, 12, 12}, 1), second({4, 4, 12, 12}, 1);
    first.hitId = 1;
    second.hitId = 3;
    d->AddRenderer(s.get());
    d->AddRenderer(&first);
    d->TestHits();
    EXPECT_EQ(s->flags & mSprite::kHitPending, mSprite::kHitPending);
    EXPECT_EQ(s->lastHitId, 1u);
    // The first probe is taken away, so the second hit can only come from the other one. Nothing
    // has used up the pending flag in between: a new hit leaves it set and replaces only the id.
    d->RemoveRenderer(&first);
    d->AddRenderer(&second);
    d->TestHits();
    EXPECT_EQ(s->flags, mSprite::kHitPending);
    EXPECT_EQ(s->lastHitId, 3u);
    d->RemoveRenderer(&second);
    d->RemoveRenderer(s.get());
}

TEST_F(BareSpriteTest, PlayChildFindsTheChildByIndex) {
    struct Case {
        int32_t index;
        int32_t result;
        int playsFirst, playsSecond;
    };
    // A negative index picks the first child, so -3 plays the same one as 0. With two children, 2
    // and 5 are past the end: the result is 0 and nothing plays.
    const Case cases[] = {{0, 1, 1, 0}, {1, 1, 0, 1}, {-3, 1, 1, 0}, {2, 0, 0, 0}, {5, 0, 0, 0}};
    for (const Case& c : cases) {
        MediaLog first, second;
        {
            // The sprite lives in a block of its own, so its children are destroyed before the
            // logs are checked. The logs are declared outside because the sounds write to them
            // until then.
            mSprite s;
            s.AddChild(new RecordingSound(&first));
            s.AddChild(new RecordingSound(&second));
            EXPECT_EQ(s.PlayChild(c.index, 250, 2), c.result) << c.index;
        }
        EXPECT_EQ(int(first.plays.size()), c.playsFirst) << c.index;
        EXPECT_EQ(int(second.plays.size()), c.playsSecond) << c.index;
        for (auto& p : first.plays) EXPECT_EQ(p, std::make_pair(250, 2));
        for (auto& p : second.plays) EXPECT_EQ(p, std::make_pair(250, 2));
        EXPECT_EQ(first.destroyed, 1);
        EXPECT_EQ(second.destroyed, 1);
    }
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(BareSpriteTest, CopyFromTakesTheSpriteStateAndSharesChildren) {
    MediaLog sound;
    auto original = std::make_unique<mSprite>();
    original->x = 10;
    original->y = 11;
    original->anchorX = 3;
    original->anchorY = 4;
    original->Hide();
    original->SetSpeed(50);
    original->frame = 6;
    original->pc = 2;
    original->SetLoop(1);
    // From here to the bounds, except for lastHitId's neighbours in the copied state, the fields
    // get values that a copy must not take over, so a plain copy of the whole object would be
    // noticed.
    original->scriptFlags = 0x55;
    original->lastHitId = 9;
    original->depth = 7;
    original->interval = 33;
    original->bounds = {1, 2, 3, 4};
    RecordingSound* child = new RecordingSound(&sound);
    original->AddChild(child);

    auto copy = std::make_unique<mSprite>();
    copy->CopyFrom(original.get());
    EXPECT_EQ(copy->x, 10);
    EXPECT_EQ(copy->y, 11);
    EXPECT_EQ(copy->anchorX, 3);
    EXPECT_EQ(copy->anchorY, 4);
    // The count is copied together with the hidden flag. With the flag alone, the copy's first
    // Show would not match the state it is in.
    EXPECT_EQ(copy->hideCount, -1);
    EXPECT_EQ(copy->speed, 50u);
    EXPECT_EQ(copy->frame, 6);
    EXPECT_EQ(copy->pc, 2);
    EXPECT_EQ(copy->flags, original->flags);
    EXPECT_EQ(copy->scriptFlags, 0u);
    EXPECT_EQ(copy->lastHitId, 0u);
    EXPECT_EQ(copy->depth, 0);
    // A bare copy starts without a timer; a copied sprite with a picture gets its interval from
    // the picture instead.
    EXPECT_EQ(copy->interval, 0u);
    EXPECT_EQ(copy->bounds, (RECT{0, 0, 0, 0}));
    ASSERT_NE(copy->children, nullptr);
    EXPECT_EQ(copy->children->child, child);
    // The child is shared and not duplicated. Each sprite has one hold on it, and the last to go
    // destroys it.
    EXPECT_EQ(child->useCount, 2);

    original.reset();
    EXPECT_EQ(sound.destroyed, 0);
    EXPECT_EQ(child->useCount, 1);
    EXPECT_EQ(copy->PlayChild(0, 0, 1), 1);
    copy.reset();
    EXPECT_EQ(sound.destroyed, 1);
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(BareSpriteTest, DestroyedSpriteLeavesItsStage) {
    mDirector* d = Stage(32, 32);
    auto s = SpriteAt({0, 0, 8, 8});
    d->AddRenderer(s.get());
    s.reset();
    // The stage's list is a ring whose head points to itself when empty. The sprite has to unlink
    // itself on destruction, or the stage would keep a pointer to freed memory.
    EXPECT_EQ(d->renderers->next, d->renderers);
    EXPECT_TRUE(TestMessageBoxes().empty());
}

} // namespace
