// The script cycle in the timer step, on sprites on a headless stage with the manual clock:
// frames and delays, jumps on condition bits, frames and hits, the cycle-ending instructions,
// motion, visibility, depth, sounds, the bound on a cycle that never ends, and two scripted
// sprites that hit each other through the director.
#include "engine/mScript.h"
#include "engine/mSpriteImage.h"
#include "tests/engine/ScriptTest.h"

#include <memory>

namespace {

using spritefix::FramePixels;
using spritefix::kHeight;
using spritefix::kWidth;

class ScriptRunTest : public ScriptTest {
protected:
    // A looping sprite image over a 12-frame picture of 40 ms frames, running `text`.
    std::unique_ptr<mSpriteImage> Scripted(const std::string& text, int frames = 12) {
        auto s = std::make_unique<mSpriteImage>();
        s->SetImage(Picture(frames, 40, -1));
        EXPECT_EQ(Load(s.get(), text), 1) << text;
        return s;
    }
    // One step of the director's clock and a tick.
    void Step(uint32_t ms = 40) {
        TestAdvanceClock(ms);
        director->Tick();
    }
};

TEST_F(ScriptRunTest, ThreeLineLoopAdvancesOneFramePerStepForever) {
    Stage(64, 32);
    auto s = Scripted("LABEL 7\nADVANCEFRAME\nLOOP 7\n");
    director->AddRenderer(s.get());
    for (int step = 1; step <= 30; step++) {
        Step();
        ASSERT_EQ(s->frame, step % 12) << step;
        ASSERT_EQ(s->pc, 0) << step;
    }
    EXPECT_EQ(Shown(0, 0), FramePixels(30 % 12));
    EXPECT_EQ(s->interval, 40u);
    director->RemoveRenderer(s.get());
}

TEST_F(ScriptRunTest, ConditionBitsFramesAndJumps) {
    struct Case {
        const char* name;
        uint32_t flags;
        const char* text;
        int32_t frame; // after one cycle from frame 0
    };
    const Case cases[] = {
        {"IF shares a bit", 0, "SET 5\nIF 4,1\nFRAME 9\nENDCYCLE\n:1\nFRAME 1\n", 1},
        {"IFNOT shares none", 0, "SET 5\nIFNOT 2,1\nFRAME 9\nENDCYCLE\n:1\nFRAME 1\n", 1},
        {"IFNOT shares one", 0, "SET 5\nIFNOT 1,1\nFRAME 9\nENDCYCLE\n:1\nFRAME 1\n", 9},
        {"CLEAR then IF", 0, "SET 5\nCLEAR 4\nIF 4,1\nFRAME 9\nENDCYCLE\n:1\nFRAME 1\n", 9},
        {"flags set before", 8, "IF 8,1\nFRAME 9\nENDCYCLE\n:1\nFRAME 1\n", 1},
        {"IFFRAME equal", 0, "FRAME 4\nIFFRAME 4,1\nFRAME 9\nENDCYCLE\n:1\nFRAME 1\n", 1},
        {"IFFRAME other", 0, "FRAME 3\nIFFRAME 4,1\nENDCYCLE\n:1\nFRAME 1\n", 3},
        {"GOTO goes on in the cycle", 0, "GOTO 2\n:1\nFRAME 9\nENDCYCLE\n:2\nFRAME 2\n", 2},
        {"GOTO to a missing label does nothing", 0, "GOTO 9\nFRAME 3\nENDCYCLE\nFRAME 4\n", 3},
        {"label 0 of a condition is the first instruction", 0,
         "IFFRAME 2,0\nADVANCEFRAME\nIFFRAME 1,0\nENDCYCLE\n", 2},
        {"ADVANCEFRAME by a step", 0, "FRAME 2\nADVANCEFRAME 3\nADVANCEFRAME -1\n", 4},
        {"END ends the cycle", 0, "FRAME 5\nEND\n", 5},
    };
    for (const Case& c : cases) {
        mSprite s;
        s.scriptFlags = c.flags;
        ASSERT_EQ(Load(&s, c.text), 1) << c.name;
        TakeReports();
        s.RunScript();
        EXPECT_EQ(s.frame, c.frame) << c.name;
    }
}

TEST_F(ScriptRunTest, CycleEndsAtPauseLoopEndCycleAndEnd) {
    mSprite s;
    ASSERT_EQ(Load(&s, ":1\nMOVEX 1\nENDCYCLE\nMOVEX 10\nPAUSE\nMOVEX 100\nLOOP 1\n"), 1);
    EXPECT_EQ(s.RunScript(), 1);
    EXPECT_EQ(s.x, 1);
    EXPECT_EQ(s.pc, 3);
    EXPECT_EQ(s.RunScript(), 1);
    EXPECT_EQ(s.x, 11);
    EXPECT_TRUE(s.flags & mSprite::kPaused);
    s.Resume(); // on with the instruction after PAUSE
    EXPECT_EQ(s.RunScript(), 1);
    EXPECT_EQ(s.x, 111);
    EXPECT_EQ(s.pc, 0);
}

TEST_F(ScriptRunTest, FinishedScriptDoesNothingMore) {
    Stage(64, 32);
    auto s = Scripted("FRAME 3\n");
    director->AddRenderer(s.get());
    Step();
    EXPECT_EQ(s->frame, 3);
    EXPECT_EQ(s->RunScript(), 0);
    for (int i = 0; i < 5; i++) Step();
    EXPECT_EQ(s->frame, 3); // no longer changes by itself
    EXPECT_EQ(Shown(0, 0), FramePixels(3));
    // A start outside the script runs nothing.
    for (int32_t start : {-5, 1, 1000}) {
        s->Play(start);
        EXPECT_EQ(s->RunScript(), 0) << start;
    }
    s->Play(0);
    s->frame = 0;
    Step();
    EXPECT_EQ(s->frame, 3);
    director->RemoveRenderer(s.get());
    mSprite none;
    EXPECT_EQ(none.RunScript(), 0);
}

TEST_F(ScriptRunTest, EndlessCycleIsCutAfterFourTimesTheScriptLength) {
    mSprite s;
    ASSERT_EQ(Load(&s, "LABEL 1\nADVANCEFRAME\nGOTO 1\n"), 1);
    EXPECT_EQ(s.RunScript(), 1);
    EXPECT_EQ(s.frame, 4); // 12 instructions
    EXPECT_EQ(s.RunScript(), 1);
    EXPECT_EQ(s.frame, 8);
    // The same on a stage: every tick returns.
    Stage(64, 32);
    auto image = Scripted(":1\nMOVEX 1\nIF 0,2\n:2\nGOTO 1\n");
    director->AddRenderer(image.get());
    Step();
    EXPECT_EQ(image->x, 4); // 20 instructions, 5 per turn
    director->RemoveRenderer(image.get());
}

TEST_F(ScriptRunTest, DelaySetsTheWaitAndZeroKeepsTheFrameDelay) {
    struct Case {
        const char* text;
        uint32_t speed;
        uint32_t interval;
    };
    const Case cases[] = {
        {":1\nDELAY 0\nADVANCEFRAME\nLOOP 1\n", 100, 40},
        {":1\nDELAY 100\nADVANCEFRAME\nLOOP 1\n", 100, 100},
        {":1\nDELAY 100\nADVANCEFRAME\nLOOP 1\n", 50, 200},
        {":1\nSPEED 200\nDELAY 100\nLOOP 1\n", 100, 50},
        {":1\nADVANCEFRAME\nLOOP 1\n", 200, 20},
    };
    for (const Case& c : cases) {
        Stage(64, 32);
        auto s = Scripted(c.text);
        s->speed = c.speed;
        director->AddRenderer(s.get());
        Step(300);
        EXPECT_EQ(s->interval, c.interval) << c.text << " at " << c.speed;
        director->RemoveRenderer(s.get());
        director.reset();
    }
}

TEST_F(ScriptRunTest, SpeedSetByTheScriptDoesNotRescaleThePendingWait) {
    mSprite s;
    s.interval = 80;
    ASSERT_EQ(Load(&s, "SPEED 50\n"), 1);
    s.RunScript();
    EXPECT_EQ(s.speed, 50u);
    EXPECT_EQ(s.interval, 80u);
}

TEST_F(ScriptRunTest, MotionReachesTheStageAtTheEndOfTheStep) {
    mDirector* d = Stage(128, 64);
    auto s = Scripted("POSX 10\nPOSY 20\nENDCYCLE\n:1\nMOVEX 8\nMOVEY -4\nLOOP 1\n");
    s->useHotspot = 0;
    d->AddRenderer(s.get());
    Step();
    EXPECT_EQ(s->bounds, (RECT{10, 20, 10 + kWidth, 20 + kHeight}));
    EXPECT_EQ(s->hitRect, s->bounds);
    Step();
    EXPECT_EQ(s->bounds, (RECT{18, 16, 18 + kWidth, 16 + kHeight}));
    EXPECT_EQ(Shown(18, 16), FramePixels(s->frame));
    EXPECT_EQ(Pixel(10, 20 + kHeight - 1), 0); // the old place is redrawn black
    d->RemoveRenderer(s.get());
}

TEST_F(ScriptRunTest, HideShowDepthAndHitSettings) {
    mDirector* d = Stage(64, 32);
    auto s = Scripted("HIDE\nPOSZ 5\nHITID 6\nHITMASK 3\nHITDEPTH 10\nENDCYCLE\n"
                      "SHOW\nMOVEZ 2\nENDCYCLE\n");
    Probe probe({0, 0, 4, 4}, 6);
    d->AddRenderer(&probe);
    d->AddRenderer(s.get());
    Step();
    EXPECT_TRUE(s->flags & mSprite::kHidden);
    EXPECT_EQ(s->depth, 5);
    EXPECT_EQ(probe.prev, s.get()); // depth 5 sorts before the probe's 6
    EXPECT_EQ(s->hitId, 6u);
    EXPECT_EQ(s->hitMask, 3u);
    EXPECT_EQ(s->hitDepthLow, 0);
    EXPECT_EQ(s->hitDepthHigh, 10);
    EXPECT_EQ(Shown(0, 0)[10], 0);
    Step();
    EXPECT_FALSE(s->flags & mSprite::kHidden);
    EXPECT_EQ(s->depth, 7);
    EXPECT_EQ(probe.next, s.get());
    d->RemoveRenderer(s.get());
    d->RemoveRenderer(&probe);
}

TEST_F(ScriptRunTest, PauseStopsTheSpriteAndItsCatchUp) {
    mDirector* d = Stage(64, 32);
    auto s = Scripted(":1\nADVANCEFRAME\nPAUSE\nLOOP 1\n");
    s->SetCatchUp(1);
    d->AddRenderer(s.get());
    Step(140); // 100 ms late: catch-up would make two more steps
    EXPECT_EQ(s->frame, 1);
    EXPECT_TRUE(s->flags & mSprite::kPaused);
    EXPECT_EQ(log.pauses, 1);
    Step();
    EXPECT_EQ(s->frame, 1);
    s->Resume(); // on with the LOOP after the PAUSE, which ends the cycle
    Step();
    EXPECT_EQ(s->frame, 1);
    EXPECT_EQ(s->pc, 0);
    Step();
    EXPECT_EQ(s->frame, 2);
    EXPECT_TRUE(s->flags & mSprite::kPaused);
    d->RemoveRenderer(s.get());
}

TEST_F(ScriptRunTest, SoundPlaysTheChildOfItsIndexOnce) {
    MediaLog first, second;
    mSprite s;
    s.AddChild(new RecordingSound(&first));
    s.AddChild(new RecordingSound(&second));
    ASSERT_EQ(Load(&s, "SOUND 1\nSOUND 0\nSOUND 5\nSOUND -1\nENDCYCLE\n"), 1);
    s.RunScript();
    using Plays = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(first.plays, (Plays{{0, 1}, {0, 1}}));
    EXPECT_EQ(second.plays, (Plays{{0, 1}}));
}

TEST_F(ScriptRunTest, HitTestsConsumeThePendingHit) {
    struct Case {
        const char* name;
        const char* text;
        uint32_t otherId;
        int32_t frame;
        bool stillPending;
    };
    const char* twice = "IFHIT 1\nFRAME 9\nENDCYCLE\n:1\nIFHIT 2\nFRAME 1\nENDCYCLE\n:2\nFRAME 2\n";
    const Case cases[] = {
        {"a second IFHIT in the cycle does not jump", twice, 3, 1, false},
        {"IFHITID of the hitter", "IFHITID 3,1\nFRAME 9\nENDCYCLE\n:1\nFRAME 1\n", 3, 1, false},
        {"IFHITID of another", "IFHITID 4,1\nFRAME 9\nENDCYCLE\n:1\nFRAME 1\n", 3, 9, true},
        {"IFHITMASK sharing a bit", "IFHITMASK 6,1\nFRAME 9\nENDCYCLE\n:1\nFRAME 1\n", 3, 1, false},
        {"IFHITMASK sharing none", "IFHITMASK 4,1\nFRAME 9\nENDCYCLE\n:1\nFRAME 1\n", 3, 9, true},
    };
    for (const Case& c : cases) {
        mSprite s, other;
        other.hitId = c.otherId;
        ASSERT_EQ(Load(&s, c.text), 1) << c.name;
        s.OnHit(&other);
        s.RunScript();
        EXPECT_EQ(s.frame, c.frame) << c.name;
        EXPECT_EQ((s.flags & mSprite::kHitPending) != 0, c.stillPending) << c.name;
    }
    // Without a hit nothing jumps; a new hit makes the next cycle jump again.
    mSprite s, other;
    ASSERT_EQ(Load(&s, twice), 1);
    s.RunScript();
    EXPECT_EQ(s.frame, 9);
    s.pc = 0;
    s.OnHit(&other);
    s.RunScript();
    EXPECT_EQ(s.frame, 1);
}

// A runner moves right until it hits the wall, then turns back; the wall, hit, turns red
// (frame 5) and stays there. Each reacts to the other through the director's hit test.
TEST_F(ScriptRunTest, TwoScriptedSpritesReactToEachOthersHits) {
    mDirector* d = Stage(256, 32);
    auto runner = Scripted("HITID 1\nHITMASK 2\n"
                           ":1\nMOVEX 8\nIFHIT 2\nLOOP 1\n"
                           ":2\nSET 1\n:3\nMOVEX -8\nLOOP 3\n");
    auto wall = Scripted("HITID 2\nHITMASK 1\nFRAME 0\n"
                         ":1\nIFHITID 1,2\nLOOP 1\n"
                         ":2\nFRAME 5\n:3\nLOOP 3\n");
    runner->useHotspot = wall->useHotspot = 0;
    runner->SetPosition(0, 10, 0);
    wall->SetPosition(120, 10, 0);
    d->AddRenderer(runner.get());
    d->AddRenderer(wall.get());
    int32_t furthest = 0;
    int hitStep = -1;
    for (int step = 1; step <= 40; step++) {
        Step();
        furthest = std::max(furthest, runner->x);
        if (hitStep < 0 && (runner->scriptFlags & 1)) hitStep = step;
    }
    // The runner's right edge met the wall's left edge (120) between x 88 and 96; the hit
    // is seen by the scripts in the step after the hit test.
    ASSERT_GT(hitStep, 0);
    EXPECT_GE(furthest + kWidth, 120);
    EXPECT_LE(furthest, 120);
    EXPECT_LT(runner->x, furthest - 8 * 20);
    EXPECT_EQ(runner->lastHitId, 2u);
    EXPECT_EQ(wall->lastHitId, 1u);
    EXPECT_EQ(wall->frame, 5);
    EXPECT_EQ(wall->x, 120);
    EXPECT_EQ(Shown(120, 10), FramePixels(5));
    d->RemoveRenderer(runner.get());
    d->RemoveRenderer(wall.get());
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ScriptRunTest, PositionsAndDepthsAtTheEndsOfTheRangeWrapAround) {
    mDirector* d = Stage(64, 32);
    auto s = Scripted(":1\nMOVEX 2147483647\nMOVEY -2147483648\nMOVEZ 2147483647\n"
                      "ADVANCEFRAME 2147483647\nLOOP 1\n");
    s->SetAnchor(-5, 7);
    d->AddRenderer(s.get());
    for (int i = 0; i < 3; i++) Step();
    EXPECT_EQ(s->x, 2147483645); // three times 2^31 - 1, modulo 2^32
    EXPECT_EQ(s->y, int32_t(0x80000000u));
    EXPECT_EQ(s->depth, 2147483645);
    d->RemoveRenderer(s.get());
}

TEST_F(ScriptRunTest, BareSpriteRunsItsScriptOnItsOwnTimer) {
    mDirector* d = Stage(64, 32);
    mSprite s;
    ASSERT_EQ(Load(&s, ":1\nDELAY 25\nMOVEX 1\nLOOP 1\n"), 1);
    s.interval = 25;
    d->AddRenderer(&s);
    for (int i = 0; i < 4; i++) Step(25);
    EXPECT_EQ(s.x, 4);
    EXPECT_EQ(s.frame, 0); // a scripted step leaves the frame to the script
    d->RemoveRenderer(&s);
}

} // namespace
