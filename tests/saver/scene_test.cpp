// The saver's scene: slots, groups and depths of every layout, placement and velocities from
// the generator, motion and bounces, speed, and scenes built from missing or damaged artwork
// or without memory.
#include "engine/mRenderSolid.h"
#include "saver/Settings.h"
#include "tests/saver/SaverTest.h"

#include <climits>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <string>

namespace {

// Layout() tells the two kinds apart by the width of the picture alone, so its letters hold only
// while these two sizes differ.
constexpr int kSpriteKind1Size = 200; // resource 116
constexpr int kSpriteKind2Size = 100; // resource 118

// A slot's motion state.
struct Motion {
    // Positions are in pixels. A velocity is scaled by gSpeed at each move: at speed 60 a vx of
    // 0.04 moves the slot 2.4 pixels.
    double x, y, vx, vy;
};

// What PickVelocity draws.
void ReferenceVelocity(ReferenceRandom& r, double* vx, double* vy) {
    // The order of the draws is what the tests compare: ten thrown away, then the share, the sign
    // of x and the sign of y, 13 in all. One draw more or less would shift all that follow.
    r.Discard(10);
    // A draw of 0 gives a share of 0.15 and one of 32767 gives 0.85, so neither axis ever stands
    // still. The horizontal part is that share of 0.04, from 0.006 to 0.034, and the vertical part
    // is what brings the length to 0.04, since 0.0016 is 0.04 squared. At a share of 0.85 the
    // vertical part is still about 0.021.
    double share = r.Next() * (0.7 / 32767) + 0.15;
    double signX = r.Next() > 0x3FFF ? -1.0 : 1.0;
    *vx = signX * share * 0.08 * 0.5;
    double signY = r.Next() > 0x3FFF ? -1.0 : 1.0;
    *vy = signY * std::sqrt(0.0016 - *vx * *vx);
}

// What the scene draws to place one slot: a position within the scene, then a velocity.
Motion ReferencePlacement(ReferenceRandom& r, int32_t width, int32_t height) {
    Motion m{};
    // One placement takes 35 draws: ten skipped and x, ten skipped and y, then the 13 of the
    // velocity. The generator comes in by reference, so the next slot goes on where this one
    // stopped.
    r.Discard(10);
    m.x = r.Next() * double(width) * (1.0 / 32767);
    r.Discard(10);
    m.y = r.Next() * double(height) * (1.0 / 32767);
    ReferenceVelocity(r, &m.vx, &m.vy);
    return m;
}

class SceneTest : public SaverTest {
protected:
    // The scene's slots in one line: 'A' the first group of the second kind, 'B' the first kind,
    // 'C' the second group of the second kind, each letter one image; '.' an empty slot; '?' a
    // sprite whose picture or image fits none of these.
    static std::string Layout() {
        std::string out;
        // Keyed by the image's address, so slots that share one image get the same letter, and two
        // images of the second kind get different ones although their sizes are equal.
        std::map<const mImageBitmap*, char> letters;
        int kind2Images = 0;
        for (const SpriteSlot& s : gSpriteSlots) {
            if (!s.sprite) {
                out += '.';
                continue;
            }
            const mImageBitmap* image = s.sprite->image;
            if (!image) {
                out += '?';
                continue;
            }
            auto it = letters.find(image);
            if (it == letters.end()) {
                char letter = '?';
                if (image->frameInfo->width == kSpriteKind1Size) letter = 'B';
                // The count goes up once for each new image of this width. The first finds 0 and
                // becomes 'A'; the second finds 1, raises it to 2 and becomes 'C'; a third would
                // raise it to 3 and show as '?'.
                if (image->frameInfo->width == kSpriteKind2Size)
                    letter = kind2Images++ == 0 ? 'A' : (kind2Images == 2 ? 'C' : '?');
                it = letters.emplace(image, letter).first;
            }
            out += it->second;
        }
        return out;
    }

    // Every sprite on the scene's stage at its slot's depth, drawn in slot order after the
    // background, and every image held once by each sprite that shows it.
    static void ExpectStageOrder() {
        // A failed ASSERT leaves only this helper, not the test that called it. It is needed here
        // because the director is dereferenced below.
        ASSERT_NE(gDirector, nullptr);
        std::vector<mRenderer*> slots;
        std::map<const mImageBitmap*, int> holders;
        for (int i = 0; i < kSpriteSlotCount; i++) {
            mSpriteImage* sprite = gSpriteSlots[i].sprite;
            if (!sprite) continue;
            EXPECT_EQ(sprite->stage, gDirector) << "slot " << i;
            EXPECT_EQ(sprite->depth, i) << "slot " << i;
            slots.push_back(sprite);
            holders[sprite->image]++;
        }
        // The count has to match exactly: a higher one would mean that something besides the
        // sprites in the slots holds the image.
        for (auto [image, count] : holders) EXPECT_EQ(image->useCount, count);
        std::vector<mRenderer*> ring;
        mRenderer* r = gDirector->renderers;
        ASSERT_EQ(r, gDirector->background);
        // The renderers form a ring with the background at its head. The walk starts behind the
        // head and ends on coming back to it, so a scene without sprites gives an empty list,
        // equal to the empty list of slots.
        for (r = r->next; r != gDirector->renderers; r = r->next) ring.push_back(r);
        EXPECT_EQ(ring, slots);
    }

    static std::vector<Motion> Motions() {
        std::vector<Motion> out;
        for (const SpriteSlot& s : gSpriteSlots) out.push_back({s.x, s.y, s.vx, s.vy});
        return out;
    }

    // The generator is taken by value, so the caller's copy does not advance. Empty slots are
    // skipped without drawing, which keeps the reference in step only if the scene draws nothing
    // for them either.
    static void ExpectPlacedBy(ReferenceRandom r) {
        for (int i = 0; i < kSpriteSlotCount; i++) {
            const SpriteSlot& s = gSpriteSlots[i];
            if (!s.sprite) continue;
            Motion m = ReferencePlacement(r, gSceneWidth, gSceneHeight);
            EXPECT_DOUBLE_EQ(s.x, m.x) << "slot " << i;
            EXPECT_DOUBLE_EQ(s.y, m.y) << "slot " << i;
            EXPECT_DOUBLE_EQ(s.vx, m.vx) << "slot " << i;
            EXPECT_DOUBLE_EQ(s.vy, m.vy) << "slot " << i;
            // Placed by the anchor at the centre of the picture, without the edge margin.
            EXPECT_EQ(s.sprite->x, int32_t(m.x)) << "slot " << i;
            EXPECT_EQ(s.sprite->y, int32_t(m.y)) << "slot " << i;
            int32_t size = s.sprite->image->frameInfo->width;
            EXPECT_EQ(s.sprite->anchorX, size / 2);
        }
    }

    static ReferenceRandom SeededAsTheScene(uint32_t seed) {
        ReferenceRandom r{seed};
        // The scene is expected to throw away 337 draws between seeding and placing its first
        // sprite. A different number would move every placement compared with this generator.
        r.Discard(337);
        return r;
    }
};

TEST_F(SceneTest, LayoutsOfSlotsGroupsAndDepths) {
    // The second kind is split in two with the odd one going to the first group: 7 gives 4 'A' and
    // 3 'C', 3 gives 2 and 1, and 1 gives a lone 'A'. A preview takes at most one of the first
    // kind and six sprites in all, so 5 and 7 become one 'B' and five others, split 3 and 2. Slots
    // fill from 0 without gaps, in the order A, B, C.
    struct Case {
        bool fullScreen;
        int32_t count1, count2;
        const char* layout;
    } cases[] = {
        {true, 5, 7, "AAAABBBBBCCC"},  // 4 + 5 + 3
        {false, 5, 7, "AAABCC......"}, // one of the first kind, six in all
        {false, 0, 12, "AAACCC......"},
        {true, 1, 1, "AB.........."}, // one of the second kind: no second image
        {true, 3, 0, "BBB........."}, // none of the second kind: the first kind at slot 0
        {true, 1, 7, "AAAABCCC...."}, // the defaults
        {false, 1, 7, "AAABCC......"},
        {false, 3, 2, "ABC........."},
        {false, 5, 0, "B..........."},
        {true, 0, 1, "A..........."},
        {true, 0, 2, "AC.........."},
        {true, 2, 3, "AABBC......."},
        {true, 0, 12, "AAAAAACCCCCC"},
        {true, 0, 0, "............"},
        {false, 0, 0, "............"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.fullScreen ? "full screen " : "preview ") << c.count1
                                        << ", " << c.count2);
        HWND window = c.fullScreen ? FullScreenWindow() : PreviewWindow(200, 150);
        BuildScene(window, c.count1, c.count2);
        EXPECT_EQ(gSceneWindow, window);
        EXPECT_EQ(bool(gFullScreen), c.fullScreen);
        ASSERT_NE(gDirector, nullptr);
        EXPECT_EQ(gDirector->dirtyCapacity, c.fullScreen ? 100 : 50);
        EXPECT_EQ(Layout(), c.layout);
        ExpectStageOrder();
        // The slots and the director are globals that the next case builds into again, so each
        // case also checks that discarding has emptied them.
        DiscardScene();
        EXPECT_EQ(OccupiedSlots(), 0);
        EXPECT_EQ(gDirector, nullptr);
    }
}

TEST_F(SceneTest, AWindowAsLargeAsTheDesktopOnlyIsFullScreen) {
    struct Case {
        int32_t width, height;
        bool fullScreen;
    } cases[] = {
        {kScreenWidth, kScreenHeight, true},
        {kScreenWidth - 1, kScreenHeight, false},
        {kScreenWidth, kScreenHeight + 1, false},
        {300, 200, false},
    };
    // No sprites are asked for, so only the size decides. Both sides must equal the desktop's: one
    // pixel less in width or one more in height is already not full screen.
    for (const Case& c : cases) {
        BuildScene(SceneWindow(c.width, c.height), 0, 0);
        EXPECT_EQ(bool(gFullScreen), c.fullScreen) << c.width << " by " << c.height;
        EXPECT_EQ(gSceneWidth, c.width);
        EXPECT_EQ(gSceneHeight, c.height);
        DiscardScene();
    }
}

TEST_F(SceneTest, GeneratorDraws) {
    // The well-known first draws of this generator from seed 1.
    SeedSceneRandom(1);
    for (int32_t expected : {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464})
        EXPECT_EQ(SceneRandom(), expected);
    ReferenceRandom r{0xFFFFFFFFu};
    SeedSceneRandom(0xFFFFFFFFu);
    // An ASSERT, because after one differing draw the two generators would most likely disagree in
    // all the rest and only repeat the failure.
    for (int i = 0; i < 1000; i++) ASSERT_EQ(SceneRandom(), r.Next()) << "draw " << i;
}

TEST_F(SceneTest, PlacementAndVelocitiesFollowTheDraws) {
    BuildScene(FullScreenWindow(), 5, 7);
    // The loop below reads each slot without looking for a sprite, so all twelve must be filled
    // for its limits on speed to apply.
    ASSERT_EQ(OccupiedSlots(), 12);
    ExpectPlacedBy(SeededAsTheScene(kTestSeed));
    for (const SpriteSlot& s : gSpriteSlots) {
        EXPECT_GE(s.x, 0);
        EXPECT_LE(s.x, kScreenWidth);
        EXPECT_GE(s.y, 0);
        EXPECT_LE(s.y, kScreenHeight);
        EXPECT_NEAR(std::hypot(s.vx, s.vy), 0.04, 1e-12);
        EXPECT_GE(std::fabs(s.vx), 0.15 * 0.04 - 1e-12);
        EXPECT_LE(std::fabs(s.vx), 0.85 * 0.04 + 1e-12);
    }
}

TEST_F(SceneTest, SeedComesFromTheClockWithoutASource) {
    SetSceneSeedSource(nullptr);
    // The second may change while the scene is being built, so the clock is read on both sides and
    // each seed between the two readings is tried. Slot 0 is enough to recognise the seed, since
    // it is placed by the first draws after the skipped ones.
    uint32_t before = uint32_t(std::time(nullptr));
    BuildScene(FullScreenWindow(), 0, 1);
    uint32_t after = uint32_t(std::time(nullptr));
    ASSERT_EQ(OccupiedSlots(), 1);
    bool matched = false;
    for (uint32_t seed = before; seed <= after && !matched; seed++) {
        ReferenceRandom r = SeededAsTheScene(seed);
        Motion m = ReferencePlacement(r, gSceneWidth, gSceneHeight);
        matched = m.x == gSpriteSlots[0].x && m.y == gSpriteSlots[0].y;
    }
    EXPECT_TRUE(matched);
}

TEST_F(SceneTest, SameSeedSameScene) {
    HWND window = FullScreenWindow();
    BuildScene(window, 5, 7);
    std::string layout = Layout();
    // Copied out before the scene is discarded, because the second build writes to the same global
    // slots.
    std::vector<Motion> first = Motions();
    DiscardScene();
    BuildScene(window, 5, 7);
    EXPECT_EQ(Layout(), layout);
    std::vector<Motion> second = Motions();
    for (int i = 0; i < kSpriteSlotCount; i++) {
        EXPECT_EQ(first[i].x, second[i].x) << "slot " << i;
        EXPECT_EQ(first[i].y, second[i].y) << "slot " << i;
        EXPECT_EQ(first[i].vx, second[i].vx) << "slot " << i;
        EXPECT_EQ(first[i].vy, second[i].vy) << "slot " << i;
    }
    DiscardScene();
    SetSceneSeedSource([] { return kTestSeed + 1; });
    BuildScene(window, 5, 7);
    EXPECT_NE(Motions()[0].x, first[0].x);
}

TEST_F(SceneTest, SpeedHeldTo10To100) {
    struct Case {
        int32_t value, speed;
    } cases[] = {{5, 10},  {150, 100}, {10, 10}, {100, 100},      {11, 11},   {99, 99},
                 {60, 60}, {0, 10},    {-7, 10}, {INT32_MIN, 10}, {101, 100}, {INT32_MAX, 100}};
    // Values from 10 to 100 pass unchanged, and others go to the nearer end: -7 becomes 10 and 101
    // becomes 100.
    for (const Case& c : cases) {
        SetSceneSpeed(c.value);
        EXPECT_EQ(gSpeed, c.speed) << c.value;
    }
}

TEST_F(SceneTest, EverySceneAppliesTheStoredSpeed) {
    struct Case {
        int32_t stored; // 0: none stored
        int32_t speed;
    } cases[] = {{0, 60}, {500, 100}, {3, 10}, {45, 45}};
    HWND window = SceneWindow(200, 150);
    for (const Case& c : cases) {
        // The case with nothing stored has to come first. Nothing in the loop removes a stored
        // value, so after 500 has been written a zero case would still find it and not the default
        // of 60.
        if (c.stored) {
            ASSERT_TRUE(WriteSetting(kSpeedValue, c.stored));
        }
        BuildScene(window, 0, 0);
        EXPECT_EQ(gSpeed, c.speed) << c.stored;
        DiscardScene();
    }
}

// One sprite in slot 0 of a full-screen scene, at speed 60, whose motion the test sets.
class MotionTest : public SceneTest {
protected:
    // A fatal failure here keeps the test body from running, so the tests may use the sprite in
    // slot 0 unchecked and write the speed as a plain 60 in their expected positions.
    void SetUp() override {
        SceneTest::SetUp();
        BuildScene(FullScreenWindow(), 0, 1);
        ASSERT_NE(gSpriteSlots[0].sprite, nullptr);
        ASSERT_EQ(gSpeed, 60);
    }
    // A slot's position runs from 0 to the screen size less 60, and after a move the sprite stands
    // 30 pixels further in. Its centre therefore stays at least 30 pixels from both edges.
    static constexpr double kMaxX = kScreenWidth - 60;
    static constexpr double kMaxY = kScreenHeight - 60;
};

TEST_F(MotionTest, MovesAndBounces) {
    // A box heading right at 2.4 pixels a frame, one pixel before the right edge, and so on.
    enum Bounce { None, Left, Right, Top, Bottom, RightAndBottom };
    // A bounce needs the position to pass the edge, not just to reach it. The two "exactly" cases
    // use 0.03125, which is 1/32 and exact in binary: 60 times it is exactly 1.875, so the sprite
    // lands on the edge itself and keeps its velocity.
    struct Case {
        const char* name;
        Motion from;
        Bounce bounce;
    } cases[] = {
        {"inside", {300, 200, 0.03, -0.01}, None},
        {"right", {kMaxX - 1, 200, 0.04, 0}, Right},
        {"exactly to the right edge", {kMaxX - 1.875, 200, 0.03125, 0}, None},
        {"left", {1, 200, -0.04, 0}, Left},
        {"exactly to the left edge", {1.875, 200, -0.03125, 0}, None},
        {"bottom", {300, kMaxY - 1, 0, 0.04}, Bottom},
        {"top", {300, 1, 0, -0.04}, Top},
        {"right and bottom", {kMaxX - 1, kMaxY - 1, 0.03, 0.03}, RightAndBottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the corner, a seed whose side bounce heads down, so that the bottom bounces too.
        uint32_t seed = 777;
        // Other cases fail the condition at once and keep seed 777. The corner tries 778, 779 and
        // so on until the first velocity drawn heads down. Its vertical part is then at least
        // about 0.021, or 1.26 pixels at speed 60, which is enough to pass the bottom edge one
        // pixel away.
        for (double vx = 0, vy = -1; c.bounce == RightAndBottom && vy <= 0;) {
            ReferenceRandom probe{++seed};
            ReferenceVelocity(probe, &vx, &vy);
        }
        SpriteSlot& s = gSpriteSlots[0];
        s.x = c.from.x;
        s.y = c.from.y;
        s.vx = c.from.vx;
        s.vy = c.from.vy;
        // The scene's generator and the reference start from the same seed, so the reference
        // foretells each velocity that a bounce will draw.
        SeedSceneRandom(seed);
        ReferenceRandom r{seed};
        Motion want = c.from;
        double vx = 0, vy = 0;
        switch (c.bounce) {
        case None:
            want.x = c.from.x + 60 * c.from.vx;
            want.y = c.from.y + 60 * c.from.vy;
            break;
        case Left:
        case Right:
            ReferenceVelocity(r, &vx, &vy);
            want.x = c.bounce == Left ? 0 : kMaxX;
            // A bounce keeps the size of the new horizontal velocity but forces its sign away from
            // the edge just hit. The vertical sign stays as drawn.
            want.vx = c.bounce == Left ? std::fabs(vx) : -std::fabs(vx);
            want.vy = vy;
            want.y = c.from.y + 60 * vy; // the new vertical velocity already moves it
            break;
        case Top:
        case Bottom:
            ReferenceVelocity(r, &vx, &vy);
            want.x = c.from.x; // no horizontal motion before the bounce
            want.y = c.bounce == Top ? 0 : kMaxY;
            want.vx = vx;
            want.vy = c.bounce == Top ? std::fabs(vy) : -std::fabs(vy);
            break;
        case RightAndBottom:
            // The sides are handled before top and bottom, so a corner draws two velocities, 26
            // draws in all. The first one decides whether the bottom is reached, and the second is
            // the one that stays.
            ReferenceVelocity(r, &vx, &vy); // the side bounce's, replaced below
            want.x = kMaxX;
            ReferenceVelocity(r, &vx, &vy);
            want.y = kMaxY;
            want.vx = vx; // drawn anew: its sign is free
            want.vy = -std::fabs(vy);
            break;
        }
        MoveSprite(0);
        EXPECT_DOUBLE_EQ(s.x, want.x);
        EXPECT_DOUBLE_EQ(s.y, want.y);
        EXPECT_DOUBLE_EQ(s.vx, want.vx);
        EXPECT_DOUBLE_EQ(s.vy, want.vy);
        // The fraction is cut off before the margin is added. In the "inside" case x goes from 300
        // to 301.8 and the sprite stands at 331, while y goes from 200 to 199.4 and it stands at
        // 229.
        EXPECT_EQ(s.sprite->x, int32_t(s.x) + 30);
        EXPECT_EQ(s.sprite->y, int32_t(s.y) + 30);
        // The next draw agrees only if the move took as many draws as the reference: none without
        // a bounce, 13 for one and 26 in the corner.
        EXPECT_EQ(SceneRandom(), r.Next()) << "draws taken";
    }
}

TEST_F(MotionTest, RightEdgeStopsExactlyAndHeadsLeft) {
    SpriteSlot& s = gSpriteSlots[0];
    for (uint32_t seed = 0; seed < 200; seed++) {
        s.x = kMaxX - 1;
        s.y = 200;
        s.vx = 2.4 / 60;
        s.vy = 0;
        SeedSceneRandom(seed);
        MoveSprite(0);
        // Compared exactly, because the position is set to the edge and not reflected. The move
        // would reach 1.4 pixels past it, and a reflection would put the sprite 1.4 pixels before
        // it.
        EXPECT_EQ(s.x, kMaxX) << seed;
        EXPECT_LT(s.vx, 0) << seed;
        EXPECT_NEAR(std::hypot(s.vx, s.vy), 0.04, 1e-12) << seed;
    }
}

TEST_F(MotionTest, EmptyOrUnknownSlotsDoNotMove) {
    // The fixture fills slot 0 only, so slot 1 stands for the empty slots here, and the two
    // indices just outside the table for the unknown ones.
    SpriteSlot before = gSpriteSlots[1];
    SeedSceneRandom(5);
    MoveSprite(1);
    MoveSprite(-1);
    MoveSprite(kSpriteSlotCount);
    PickVelocity(-1);
    PickVelocity(kSpriteSlotCount);
    EXPECT_EQ(gSpriteSlots[1].x, before.x);
    EXPECT_EQ(gSpriteSlots[1].vx, before.vx);
    ReferenceRandom r{5};
    EXPECT_EQ(SceneRandom(), r.Next()); // nothing drawn
}

TEST_F(SceneTest, NarrowWindowAlternatesBetweenItsEdges) {
    struct Case {
        int32_t width, height;
    } cases[] = {{50, 200}, {40, 40}, {1, 1}, {59, 61}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " by " << c.height);
        BuildScene(SceneWindow(c.width, c.height), 0, 1);
        SpriteSlot& s = gSpriteSlots[0];
        ASSERT_NE(s.sprite, nullptr);
        // Below 60 pixels the far edge is negative and lies before the near one. With a width of
        // 50 it is -10: a sprite at 0 heading right is past -10 and is set there, and from -10
        // heading left it is below 0 and is set to 0. So it changes edges in every frame.
        const double maxX = c.width - 60.0, maxY = c.height - 60.0;
        // A drawn vx is never 0, so the first comparison of velocities holds. The start value of
        // lastX can be a real position, as a width of 59 puts the far edge at -1, which is why the
        // first frame is left out of that check.
        double lastX = -1, lastVx = 0;
        for (int frame = 0; frame < 12; frame++) {
            TestAdvanceClock(60);
            AdvanceScene();
            EXPECT_TRUE(s.x == 0 || s.x == maxX) << s.x;
            // From one edge to the other, unless a vertical bounce drew the sign anew.
            bool bouncedVertically = s.y == 0 || s.y == maxY;
            if (frame > 0 && !bouncedVertically) {
                EXPECT_NE(s.x, lastX);
            }
            EXPECT_NE(s.vx, lastVx); // a new velocity every frame
            EXPECT_NEAR(std::hypot(s.vx, s.vy), 0.04, 1e-12);
            if (maxY < 0) {
                EXPECT_TRUE(s.y == 0 || s.y == maxY) << s.y;
            } else {
                EXPECT_GE(s.y, 0);
                EXPECT_LE(s.y, maxY);
            }
            EXPECT_EQ(s.sprite->x, int32_t(s.x) + 30);
            lastX = s.x;
            lastVx = s.vx;
        }
        DiscardScene();
    }
}

TEST_F(SceneTest, OnMonitorsOfDifferentHeightsEverySpriteKeepsToItsMonitor) {
    // The monitors in screen pixels, the window's place and size, and the areas the sprites
    // should keep to, in its client coordinates: a monitor each where the window covers the
    // screen, its client area otherwise.
    struct Case {
        const char* name;
        std::vector<RECT> monitors;
        RECT window;
        std::vector<RECT> areas;
    } cases[] = {
        {"side by side",
         {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}},
         {0, 0, 3200, 1080},
         {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}}},
        {"the shorter one left of the primary",
         {{0, 0, 1920, 1080}, {-1280, 56, 0, 1080}},
         {-1280, 0, 1920, 1080},
         {{1280, 0, 3200, 1080}, {0, 56, 1280, 1080}}},
        {"a window that is not full screen",
         {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}},
         {1500, 100, 2500, 800},
         {{0, 0, 1000, 700}}},
    };
    // Ten minutes of frames at the top speed: every sprite crosses its area a dozen times.
    constexpr int kFrames = 10000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the window and the scene are made, because BuildScene decides on full screen
        // by comparing the window with the screen. Here that takes a window of 3200 by 1080.
        TestSetScreenSize(3200, 1080);
        // The areas are these rectangles less the window's corner. With the window's left side at
        // -1280, the primary monitor's 0 to 1920 becomes 1280 to 3200.
        TestSetMonitors(c.monitors);
        HWND window = CreateWindowExA(0, "SceneTestWindow", "", WS_POPUP | WS_VISIBLE,
                                      c.window.left, c.window.top, c.window.right - c.window.left,
                                      c.window.bottom - c.window.top, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        BuildScene(window, 5, 7);
        // Must follow BuildScene, which applies the stored speed and would undo an earlier call.
        SetSceneSpeed(100);
        // The area whose edges the sprite's centre keeps kEdgeMargin from; -1 for none.
        auto areaOf = [&c](const mSpriteImage* sprite) {
            for (size_t i = 0; i < c.areas.size(); i++) {
                const RECT& a = c.areas[i];
                // The limits are inclusive, because a sprite that has just bounced stands exactly
                // on them.
                if (sprite->x >= a.left + kEdgeMargin && sprite->x <= a.right - kEdgeMargin &&
                    sprite->y >= a.top + kEdgeMargin && sprite->y <= a.bottom - kEdgeMargin)
                    return int(i);
            }
            return -1;
        };
        int home[kSpriteSlotCount];
        std::vector<int> sprites(c.areas.size());
        for (int frame = 0; frame < kFrames; frame++) {
            TestAdvanceClock(kFramePeriodMs);
            AdvanceScene();
            for (int i = 0; i < kSpriteSlotCount; i++) {
                const mSpriteImage* sprite = gSpriteSlots[i].sprite;
                if (!sprite) continue;
                int area = areaOf(sprite);
                // The home area is taken after the first move and not straight after the build.
                // Sprites are placed without regard to the margin, and the first move brings them
                // inside it.
                if (frame == 0) {
                    home[i] = area;
                    ASSERT_GE(area, 0) << "slot " << i << " at " << sprite->x << "," << sprite->y;
                    sprites[size_t(area)]++;
                }
                ASSERT_EQ(area, home[i]) << "slot " << i << " at " << sprite->x << "," << sprite->y
                                         << " in frame " << frame;
            }
        }
        // Every monitor has sprites, the larger more.
        for (int n : sprites) EXPECT_GT(n, 0);
        // Both cases with two areas list the larger monitor first, 1920 by 1080 before 1280 by
        // 1024, and this comparison relies on that order.
        if (sprites.size() == 2) {
            EXPECT_GT(sprites[0], sprites[1]);
        }
        DiscardScene();
        DestroyWindow(window);
    }
}

TEST_F(SceneTest, AdvanceMovesEverySpriteThenPresents) {
    HWND window = FullScreenWindow();
    BuildScene(window, 1, 2);
    std::vector<Motion> before = Motions();
    AdvanceScene();
    for (int i = 0; i < kSpriteSlotCount; i++) {
        const SpriteSlot& s = gSpriteSlots[i];
        if (!s.sprite) continue;
        // Far enough from the edges not to bounce on the first move.
        if (before[i].x < 3 || before[i].x > kScreenWidth - 63 || before[i].y < 3 ||
            before[i].y > kScreenHeight - 63)
            continue;
        // At speed 60 a move is shorter than 2.4 pixels along either axis, so a start at least 3
        // pixels inside the limits cannot bounce, and plain addition gives the new place.
        EXPECT_DOUBLE_EQ(s.x, before[i].x + gSpeed * before[i].vx) << "slot " << i;
        EXPECT_DOUBLE_EQ(s.y, before[i].y + gSpeed * before[i].vy) << "slot " << i;
    }
    // The window shows the sprites over black.
    int32_t w = 0, h = 0;
    std::vector<uint8_t> pixels = TestWindowPixels(window, &w, &h);
    ASSERT_EQ(w, kScreenWidth);
    size_t lit = 0;
    for (uint8_t p : pixels) lit += p != 0;
    EXPECT_GT(lit, 1000u);
    const SpriteSlot& s = gSpriteSlots[0];
    // The pixels are one byte each, row after row, so the index is y times the width plus x. The
    // sprite's position is that of its anchor, the centre of the picture.
    EXPECT_NE(pixels.at(size_t(s.sprite->y) * w + s.sprite->x), 0) << "the centre of slot 0";
}

// Artwork of a module the test makes up, so that a resource may be missing.
// A module of its own for every case.
class SceneArtworkTest : public SceneTest {
protected:
    HINSTANCE NextModule() {
        // The module's address is its identity. All of them stay allocated until the fixture goes,
        // so a later case cannot be given the address of an earlier one and find its resources.
        modules_.push_back(std::make_unique<HINSTANCE__>());
        return modules_.back().get();
    }
    void Add(int id, const std::vector<uint8_t>& bytes, const char* type = "FLIC") {
        // Resources go to the module made last, so NextModule() has to be called before the first
        // Add().
        TestAddResource(modules_.back().get(), type, MAKEINTRESOURCEA(id), bytes.data(),
                        uint32_t(bytes.size()));
    }

private:
    std::vector<std::unique_ptr<HINSTANCE__>> modules_;
};

TEST_F(SceneArtworkTest, MissingOrDamagedArtworkLeavesItsGroupsOut) {
    const std::vector<uint8_t> flic116 = ProgramFlic(116), flic118 = ProgramFlic(118);
    ASSERT_FALSE(flic116.empty());
    ASSERT_FALSE(flic118.empty());
    const std::vector<uint8_t> text(4000, 'x');
    const std::vector<uint8_t> headerOnly(flic118.begin(), flic118.begin() + 64);
    std::vector<uint8_t> wrongMagic = flic116;
    // Bytes 4 and 5 of a FLIC header hold its magic number. The rest of the file is left intact.
    wrongMagic[4] = wrongMagic[5] = 0;
    struct Art {
        const std::vector<uint8_t>* bytes; // null: missing
        const char* type;
    };
    struct Case {
        const char* name;
        Art art116, art118;
        // The groups that remain close up from slot 0: without 116 the layout AABBCC becomes AACC,
        // and without 118 both groups of the second kind go and leave BB.
        const char* layout;
        // Artwork that is not found, or is there only under another type, is left out silently.
        // Only data that was found and could not be read is reported.
        bool reported; // the image told the user of damaged data
    } cases[] = {
        {"both", {&flic116, "FLIC"}, {&flic118, "flic"}, "AABBCC......", false},
        {"116 missing", {nullptr, ""}, {&flic118, "FLIC"}, "AACC........", false},
        {"118 missing", {&flic116, "FLIC"}, {nullptr, ""}, "BB..........", false},
        {"both missing", {nullptr, ""}, {nullptr, ""}, "............", false},
        {"116 of another type", {&flic116, "BMP"}, {&flic118, "FLIC"}, "AACC........", false},
        {"118 not a FLIC", {&flic116, "FLIC"}, {&text, "FLIC"}, "BB..........", true},
        {"118 a header cut short", {&flic116, "FLIC"}, {&headerOnly, "FLIC"}, "BB..........", true},
        {"116 of a wrong kind", {&wrongMagic, "FLIC"}, {&flic118, "FLIC"}, "AACC........", true},
    };
    HWND window = FullScreenWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HINSTANCE module = NextModule();
        TestClearMessageBoxes();
        if (c.art116.bytes) Add(116, *c.art116.bytes, c.art116.type);
        if (c.art118.bytes) Add(118, *c.art118.bytes, c.art118.type);
        Add(117, flic116); // a neighbour is not taken for the missing one
        // Counted after the resources are added, so that the comparison at the end covers only
        // what building, running and discarding the scene allocate.
        size_t blocks = TestLiveGlobalBlocks();
        BuildScene(window, 2, 4, module);
        EXPECT_EQ(Layout(), c.layout);
        ExpectStageOrder();
        EXPECT_EQ(!TestMessageBoxes().empty(), c.reported);
        for (int frame = 0; frame < 3; frame++) {
            TestAdvanceClock(60);
            AdvanceScene();
        }
        DiscardScene();
        EXPECT_EQ(TestLiveGlobalBlocks(), blocks);
    }
}

TEST_F(SceneArtworkTest, ArtworkCutShortAnimatesWithoutFailing) {
    const std::vector<uint8_t> flic116 = ProgramFlic(116), flic118 = ProgramFlic(118);
    HWND window = FullScreenWindow();
    // The FLIC header takes 128 bytes, so the first length leaves no frame data at all and the
    // last lacks a single byte of the file.
    for (size_t keep :
         {size_t(128), size_t(200), flic118.size() / 4, flic118.size() / 2, flic118.size() - 1}) {
        SCOPED_TRACE(keep);
        HINSTANCE module = NextModule();
        Add(116, flic116);
        Add(118, std::vector<uint8_t>(flic118.begin(), flic118.begin() + keep));
        size_t blocks = TestLiveGlobalBlocks();
        BuildScene(window, 1, 4, module);
        std::string layout = Layout();
        // Either outcome is accepted, but the second kind must be there with both its groups or
        // not at all.
        EXPECT_TRUE(layout == "AABCC......." || layout == "B...........") << layout;
        for (int frame = 0; frame < 30; frame++) {
            TestAdvanceClock(60);
            AdvanceScene();
        }
        DiscardScene();
        EXPECT_EQ(TestLiveGlobalBlocks(), blocks);
    }
}

TEST_F(SceneTest, EveryFailedAllocationLeavesAWorkingSceneOrNone) {
    HWND window = FullScreenWindow();
    const size_t blocks = TestLiveGlobalBlocks();
    BuildScene(window, 1, 7);
    const size_t sceneBlocks = TestLiveGlobalBlocks() - blocks;
    DiscardScene();
    // Counted past the scene's last allocation: the last runs fail none and build it all.
    const int runs = 3 * int(sceneBlocks) + 10;
    for (int n = 1; n <= runs; n++) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        TestClearMessageBoxes();
        TestFailAllocation(n);
        BuildScene(window, 1, 7);
        // Turned off before any frame runs, so that a failure the build did not use up cannot
        // strike later.
        TestFailAllocation(0);
        if (!gDirector) {
            EXPECT_EQ(OccupiedSlots(), 0);
        }
        if (n == runs) {
            EXPECT_EQ(Layout(), "AAAABCCC....");
            EXPECT_TRUE(TestMessageBoxes().empty());
        }
        // The frames run without a director too, so AdvanceScene() has to cope with a scene that
        // was not built.
        for (int frame = 0; frame < 3; frame++) {
            TestAdvanceClock(60);
            AdvanceScene();
        }
        DiscardScene();
        EXPECT_EQ(TestLiveGlobalBlocks(), blocks);
    }
}

TEST_F(SceneTest, WithoutAStageThereIsNoDirectorAndNoSprite) {
    HWND window = FullScreenWindow();
    const size_t blocks = TestLiveGlobalBlocks();
    TestFailAllocation(1); // the stage's colour table
    BuildScene(window, 5, 7);
    EXPECT_EQ(gDirector, nullptr);
    EXPECT_EQ(OccupiedSlots(), 0);
    EXPECT_EQ(gSpeed, 60); // the rest of the scene is set up
    AdvanceScene();
    DiscardScene();
    EXPECT_EQ(TestLiveGlobalBlocks(), blocks);
    // A window without a client area has no stage either.
    BuildScene(SceneWindow(0, 0), 1, 7);
    EXPECT_EQ(gDirector, nullptr);
    AdvanceScene();
    DiscardScene();
    EXPECT_EQ(TestLiveGlobalBlocks(), blocks);
}

TEST_F(SceneTest, AddingToABadSlotOrWithoutADirectorFails) {
    const std::vector<uint8_t> flic = ProgramFlic(118);
    // The data and the slot are good here, so the lack of a director is the only ground for
    // refusal.
    EXPECT_FALSE(AddFlicSprite(flic.data(), int32_t(flic.size()), 0, 0)); // no director yet
    BuildScene(FullScreenWindow(), 0, 0);
    EXPECT_FALSE(AddFlicSprite(flic.data(), int32_t(flic.size()), -1, 0));
    EXPECT_FALSE(AddFlicSprite(flic.data(), int32_t(flic.size()), kSpriteSlotCount, 0));
    // Slot 0 is still empty at this point, so the refusal comes from the absent data and not from
    // a slot already taken.
    EXPECT_FALSE(AddFlicSprite(nullptr, 0, 0, 0));
    EXPECT_FALSE(AddSharedSprite(0, 1, 1)); // the source is empty
    // Success here also shows that the refused calls above left slot 0 free. The calls for shared
    // sprites below need it as their source.
    ASSERT_TRUE(AddFlicSprite(flic.data(), int32_t(flic.size()), 0, 0));
    EXPECT_FALSE(AddSharedSprite(0, 0, 0)); // onto itself
    EXPECT_FALSE(AddSharedSprite(0, kSpriteSlotCount, 1));
    EXPECT_TRUE(AddSharedSprite(0, 1, 1));
    EXPECT_FALSE(AddSharedSprite(0, 1, 1)); // already taken
    // Both slots show one image, and none of the refused calls has left a sprite in another slot.
    EXPECT_EQ(Layout(), "AA..........");
}

} // namespace
