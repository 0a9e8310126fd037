// One frame of the default scene on a 1920x1080 stage: eight renderers (one 200x200, seven
// 100x100) each moved by 2 or 3 pixels, their old and new rectangles invalidated. Recording,
// and composing plus presenting only those changes, against recomposing and presenting the
// whole stage every frame. The pair runs twice: on the headless backend, where presenting is
// a copy into the window's pixels, and on the SDL backend (its offscreen driver), where the
// presented rectangles are also converted through the palette into the window's surface.
#include "bench/BenchWindow.h"
#include "bench/PeerRatio.h"
#include "engine/mDirector.h"
#include "engine/mDirectorRuns.h"
#include "engine/mRenderer.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using bench::kStageHeight;
using bench::kStageWidth;
constexpr int32_t kWidth = kStageWidth, kHeight = kStageHeight;

// Copies rows of its own pattern into the stage, as a picture would.
class Patterned : public mRenderer {
public:
    Patterned(int32_t x, int32_t y, int32_t size, int32_t dx, int32_t dy, uint8_t base)
        : size_(size), dx_(dx), dy_(dy), pattern_(size_t(size) * size) {
        bounds = RECT{x, y, x + size, y + size};
        hitMask = 0;
        for (size_t i = 0; i < pattern_.size(); i++) pattern_[i] = uint8_t(base + i % 64);
    }

    void Render(const RECT* rects, int32_t count) override {
        BitmapInfo* info = stage->info;
        for (int32_t i = 0; i < count; i++) {
            const RECT& r = rects[i];
            for (int32_t y = r.top; y < r.bottom; y++) {
                const uint8_t* from =
                    pattern_.data() + size_t(y - bounds.top) * size_ + (r.left - bounds.left);
                std::memcpy(info->topRow + ptrdiff_t(y) * info->rowStep + r.left, from,
                            size_t(r.right - r.left));
            }
        }
    }

    // Moves by its velocity, bouncing off the edges; invalidates the old and new rectangles.
    void Move(bool invalidate) {
        RECT old = bounds;
        if (bounds.left + dx_ < 0 || bounds.right + dx_ > kWidth) dx_ = -dx_;
        if (bounds.top + dy_ < 0 || bounds.bottom + dy_ > kHeight) dy_ = -dy_;
        bounds = RECT{old.left + dx_, old.top + dy_, old.right + dx_, old.bottom + dy_};
        if (invalidate) {
            stage->Invalidate(&bounds, 1);
            stage->Invalidate(&old, 1);
        }
    }

private:
    int32_t size_, dx_, dy_;
    std::vector<uint8_t> pattern_;
};

struct Scene {
    bench::BenchWindow stageWindow;
    std::unique_ptr<mDirector> director;
    std::vector<std::unique_ptr<Patterned>> sprites;

    explicit Scene(bool display = false) : stageWindow(display) {
        director = std::make_unique<mDirector>(stageWindow.window, 100);
        const int32_t speeds[][2] = {{2, 3},  {3, -2}, {-2, 2},  {3, 3},
                                     {-3, 2}, {2, -3}, {-2, -2}, {3, -3}};
        for (int i = 0; i < 8; i++) {
            int32_t size = i == 0 ? 200 : 100;
            sprites.push_back(std::make_unique<Patterned>(150 + 210 * i, 100 + 110 * i, size,
                                                          speeds[i][0], speeds[i][1],
                                                          uint8_t(16 + 24 * i)));
            director->AddRenderer(sprites.back().get());
        }
        director->Tick();
    }
    ~Scene() {
        for (auto& s : sprites) director->RemoveRenderer(s.get());
    }
    void Forget() {
        director->dirtyRects[0].next = &director->dirtyRects[0];
        director->dirtyCount = 1;
    }
};

void Invalidate(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        for (auto& s : scene.sprites) s->Move(true);
        benchmark::DoNotOptimize(scene.director->dirtyCount);
        scene.Forget();
    }
}

// Records and pixels of one frame's changes, and the rectangles and rows that Compose and
// Present hand on for them, as counters beside the time.
void CountChanges(benchmark::State& state, const mDirector* d) {
    double records = 0, pixels = 0, rows = 0;
    const DirtyRect* sentinel = d->dirtyRects;
    for (const DirtyRect* r = sentinel->next; r != sentinel; r = r->next) {
        records++;
        pixels += double(r->right - r->left) * (r->bottom - r->top);
        rows += r->bottom - r->top;
    }
    std::vector<RECT> joined(changed_area::kMaxRuns);
    int32_t count = changed_area::Coalesce(sentinel, joined.data(), int32_t(joined.size()));
    double drawn = count, drawnRows = 0;
    for (int32_t i = 0; i < count; i++) drawnRows += joined[i].bottom - joined[i].top;
    if (count < 0) drawn = records, drawnRows = rows;
    state.counters["rows"] = rows;
    state.counters["records"] = records;
    state.counters["pixels"] = pixels;
    state.counters["drawn"] = drawn;
    state.counters["drawn_rows"] = drawnRows;
}

void ChangedFrame(benchmark::State& state, bool display) {
    Scene scene(display);
    for (auto _ : state) {
        for (auto& s : scene.sprites) s->Move(true);
        scene.director->Compose();
        scene.director->Present();
    }
    for (auto& s : scene.sprites) s->Move(true);
    CountChanges(state, scene.director.get());
}

void WholeFrame(benchmark::State& state, bool display) {
    Scene scene(display);
    const RECT whole{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        for (auto& s : scene.sprites) s->Move(false);
        scene.director->Invalidate(&whole, 1);
        scene.director->Compose();
        scene.director->Present();
    }
}

int registered = [] {
    benchmark::RegisterBenchmark("ours/Invalidate", Invalidate);
    benchmark::RegisterBenchmark("ours/Frame", ChangedFrame, false);
    benchmark::RegisterBenchmark("whole/Frame", WholeFrame, false);
    benchmark::RegisterBenchmark("ours/FrameShownBySdl", ChangedFrame, true);
    benchmark::RegisterBenchmark("whole/FrameShownBySdl", WholeFrame, true);
    return 0;
}();

} // namespace

PYXLE_BENCHMARK_MAIN_WITH_RATIOS()
