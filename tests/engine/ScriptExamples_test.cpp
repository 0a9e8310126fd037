// The example scripts of examples/, compiled and run on the planet they are written for on a
// headless 640 by 480 stage: they compile without a report, the bouncing planet stays on the
// stage and reaches its edges, and the two planets of the hit example meet and part again.
#include "engine/mSpriteImage.h"
#include "media/mImageFlic.h"
#include "tests/engine/ScriptTest.h"

#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

// The source tree's examples folder, from the test program's place in build*/bin/.
std::string ExamplesFolder() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "examples";
    std::string exe(path, size_t(n));
    std::string bin = exe.substr(0, exe.rfind('/'));
    return bin.substr(0, bin.rfind('/')) + "/../examples";
}

class ScriptExamplesTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        examples = ExamplesFolder();
        // WAVEFILE names its sound beside the script, as the player finds it.
        ASSERT_EQ(getcwd(home, sizeof home), home);
        ASSERT_EQ(chdir(examples.c_str()), 0) << examples;
    }
    void TearDown() override {
        EXPECT_EQ(chdir(home), 0);
        ScriptTest::TearDown();
    }

    // A planet on the stage, at the player's place for sprite `i` of `n`, running `script`.
    std::unique_ptr<mSpriteImage> Planet(const char* script, int i = 0, int n = 1) {
        auto s = std::make_unique<mSpriteImage>();
        auto* image = new mImageFlic;
        EXPECT_EQ(image->OpenFile("planet.flc", 0), 1);
        s->SetImage(image);
        image->EnableTransparency(1);
        mFile stream;
        EXPECT_EQ(stream.OpenFile(script, 0), 1) << script;
        EXPECT_EQ(s->LoadScript(&stream), 1) << script;
        stream.Close();
        s->SetPosition(640 * (i + 1) / (n + 1) - 50, 190, i + 1);
        director->AddRenderer(s.get());
        return s;
    }

    void Step() {
        TestAdvanceClock(10);
        director->Tick();
    }

    std::string examples;
    char home[4096];
};

TEST_F(ScriptExamplesTest, EveryExampleCompilesWithoutAReport) {
    Stage(640, 480);
    for (const char* name :
         {"frames.script", "bounce.script", "left.script", "right.script", "sound.script"}) {
        auto s = Planet(name);
        EXPECT_EQ(TakeReports(), std::vector<std::string>{}) << name;
        director->RemoveRenderer(s.get());
    }
}

TEST_F(ScriptExamplesTest, BouncingPlanetStaysOnTheStageAndReachesItsEdges) {
    Stage(640, 480);
    auto s = Planet("bounce.script");
    RECT reach{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int i = 0; i < 3000; i++) {
        Step();
        const RECT& b = s->bounds;
        ASSERT_GE(b.left, 0) << i;
        ASSERT_GE(b.top, 0) << i;
        ASSERT_LE(b.right, 640) << i;
        ASSERT_LE(b.bottom, 480) << i;
        reach = RECT{std::min(reach.left, b.left), std::min(reach.top, b.top),
                     std::max(reach.right, b.right), std::max(reach.bottom, b.bottom)};
    }
    EXPECT_LE(reach.left, 20);
    EXPECT_LE(reach.top, 20);
    EXPECT_GE(reach.right, 580);
    EXPECT_GE(reach.bottom, 460);
    director->RemoveRenderer(s.get());
}

TEST_F(ScriptExamplesTest, PlanetsOfTheHitExampleMeetAndPartAgain) {
    Stage(640, 480);
    auto left = Planet("left.script", 0, 2);
    auto right = Planet("right.script", 1, 2);
    int meetings = 0;
    bool together = false;
    int32_t deepest = 0;
    for (int i = 0; i < 3000; i++) {
        Step();
        int32_t overlap = left->bounds.right - right->bounds.left;
        deepest = std::max(deepest, overlap);
        if (overlap > 0 && !together) meetings++;
        together = overlap > 0;
        ASSERT_GE(right->bounds.right, 0) << i;
        ASSERT_LE(right->bounds.right, 640) << i;
    }
    EXPECT_GE(meetings, 5);
    EXPECT_LE(deepest, 20); // each backs off at the first hit
    EXPECT_EQ(left->lastHitId, 2u);
    EXPECT_EQ(right->lastHitId, 1u);
    director->RemoveRenderer(left.get());
    director->RemoveRenderer(right.get());
}

} // namespace
