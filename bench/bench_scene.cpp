// One frame of the saver's scene on a 1920x1080 stage, FLIC decoding included: the sprites of
// resources 116 (200x200) and 118 (100x100) each moved by a few pixels and stepped to their
// next frame by their timers. The director's Tick, which composes and presents only what
// changed, against recomposing and presenting the whole stage. Two scenes: the default (one
// large sprite and seven small) and the fullest (five and seven), the sprites of a kind sharing
// images as the scene shares them. The changed frame is also timed step by step.
#include "bench/BenchWindow.h"
#include "bench/PeerRatio.h"
#include "engine/mDirector.h"
#include "engine/mDirectorRuns.h"
#include "engine/mSpriteImage.h"
#include "media/mImageFlic.h"
#include "platform/kernel.h"
#include "saver/resources.h"

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kWidth = bench::kStageWidth, kHeight = bench::kStageHeight;

struct Mover {
    mSpriteImage* sprite;
    int32_t size, dx, dy;
};

struct Scene {
    bench::BenchWindow stageWindow;
    std::unique_ptr<mDirector> director;
    std::vector<Mover> movers;

    Scene(int large, int small, bool display) : stageWindow(display) {
        RegisterSaverResources();
        director = std::make_unique<mDirector>(stageWindow.window, 100);
        // As the scene groups them: the first half of the small sprites share one image,
        // the large ones another, the other small ones a third.
        int h = (small + 1) / 2;
        const int groups[][2] = {{118, h}, {116, large}, {118, small - h}};
        int slot = 0;
        for (const auto& [id, count] : groups) {
            mSpriteImage* first = nullptr;
            for (int k = 0; k < count; k++, slot++) {
                auto* sprite = new mSpriteImage;
                if (!first) {
                    HMODULE module = GetModuleHandleA(nullptr);
                    HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(id), "FLIC");
                    auto* image = new mImageFlic;
                    image->OpenMemory(LockResource(LoadResource(module, res)),
                                      int32_t(SizeofResource(module, res)));
                    sprite->SetImage(image);
                    image->EnableRemap(0);
                    image->EnableTransparency(1);
                    first = sprite;
                } else {
                    sprite->CopyFrom(first);
                }
                sprite->SetPosition(100 + 150 * slot, 60 + 70 * slot, slot);
                director->AddRenderer(sprite);
                movers.push_back(
                    {sprite, id == 116 ? 200 : 100, slot % 2 ? 3 : -2, slot % 3 ? 2 : -3});
            }
        }
        director->Tick();
    }
    ~Scene() {
        for (Mover& m : movers) director->RemoveRenderer(m.sprite);
        for (auto it = movers.rbegin(); it != movers.rend(); ++it) delete it->sprite;
        director.reset();
    }
    // 60 ms on, every sprite a few pixels on, bouncing off the edges.
    void Advance() {
        TestAdvanceClock(60);
        for (Mover& m : movers) {
            mSpriteImage* s = m.sprite;
            if (s->x + m.dx < 0 || s->x + m.dx + m.size > kWidth) m.dx = -m.dx;
            if (s->y + m.dy < 0 || s->y + m.dy + m.size > kHeight) m.dy = -m.dy;
            s->SetPosition(s->x + m.dx, s->y + m.dy, 0);
        }
    }
};

void ChangedFrame(benchmark::State& state, int large, int small, bool display) {
    Scene scene(large, small, display);
    for (auto _ : state) {
        scene.Advance();
        scene.director->Tick();
    }
}

void WholeFrame(benchmark::State& state, int large, int small, bool display) {
    Scene scene(large, small, display);
    const RECT whole{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        scene.Advance();
        scene.director->Invalidate(&whole, 1);
        scene.director->Tick();
    }
}

// Adds the frame's records and their rows, and the rectangles and rows that Compose and
// Present hand on for them, to `sums`.
void CountChanges(const mDirector& d, double* sums) {
    const DirtyRect* sentinel = d.dirtyRects;
    double records = 0, rows = 0;
    for (const DirtyRect* r = sentinel->next; r != sentinel; r = r->next) {
        records++;
        rows += r->bottom - r->top;
    }
    RECT joined[changed_area::kMaxRuns];
    int32_t count = changed_area::Coalesce(sentinel, joined, changed_area::kMaxRuns);
    double joinedRows = 0;
    for (int32_t i = 0; i < count; i++) joinedRows += joined[i].bottom - joined[i].top;
    sums[0] += records;
    sums[1] += rows;
    sums[2] += count < 0 ? records : count;
    sums[3] += count < 0 ? rows : joinedRows;
}

// The changed frame's Tick in its steps, timed one by one: timers (frame decoding and the
// invalidations it brings), hit tests, composition, presentation, in microseconds per frame,
// with the changes counted per frame.
void FramePhases(benchmark::State& state, int large, int small) {
    using Clock = std::chrono::steady_clock;
    Scene scene(large, small, false);
    double phases[4] = {};
    double changes[4] = {}; // records, their rows, joined rectangles, their rows
    for (auto _ : state) {
        scene.Advance();
        mDirector& d = *scene.director;
        Clock::time_point t0 = Clock::now();
        d.RunTimers();
        Clock::time_point t1 = Clock::now();
        d.TestHits();
        Clock::time_point t2 = Clock::now();
        CountChanges(d, changes);
        Clock::time_point t2c = Clock::now();
        d.Compose();
        Clock::time_point t3 = Clock::now();
        d.Present();
        Clock::time_point t4 = Clock::now();
        const Clock::time_point starts[] = {t0, t1, t2c, t3}, ends[] = {t1, t2, t3, t4};
        for (int k = 0; k < 4; k++)
            phases[k] += std::chrono::duration<double, std::micro>(ends[k] - starts[k]).count();
    }
    const char* names[] = {"timers_us", "hits_us", "compose_us", "present_us"};
    const char* counted[] = {"records", "rows", "drawn", "drawn_rows"};
    for (int k = 0; k < 4; k++) {
        state.counters[names[k]] =
            benchmark::Counter(phases[k], benchmark::Counter::kAvgIterations);
        state.counters[counted[k]] =
            benchmark::Counter(changes[k], benchmark::Counter::kAvgIterations);
    }
}

int registered = [] {
    struct Case {
        const char* ours;
        const char* whole;
        int large, small;
        bool display;
    };
    const Case cases[] = {
        {"ours/SceneDefault", "whole/SceneDefault", 1, 7, false},
        {"ours/SceneFullest", "whole/SceneFullest", 5, 7, false},
        {"ours/SceneDefaultShownBySdl", "whole/SceneDefaultShownBySdl", 1, 7, true},
        {"ours/SceneFullestShownBySdl", "whole/SceneFullestShownBySdl", 5, 7, true},
    };
    for (const Case& c : cases) {
        benchmark::RegisterBenchmark(c.ours, ChangedFrame, c.large, c.small, c.display)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(c.whole, WholeFrame, c.large, c.small, c.display)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("steps/SceneDefaultSteps", FramePhases, 1, 7)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("steps/SceneFullestSteps", FramePhases, 5, 7)
        ->Unit(benchmark::kMicrosecond);
    return 0;
}();

} // namespace

PYXLE_BENCHMARK_MAIN_WITH_RATIOS()
