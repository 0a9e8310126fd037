// Fixture for stage tests: a visible window of a chosen size, a director on it, and a probe
// renderer that records what the director asks of it and paints a pattern of its own.
#pragma once

#include "engine/mDirector.h"
#include "engine/mRenderer.h"
#include "graphics/mBitmap.h"
#include "platform/user.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/RectCompare.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Paints pixel (x, y) with paint(x, y) (or one index) and records every call.
class Probe : public mRenderer {
public:
    Probe(const RECT& area, int32_t atDepth, uint8_t fill = 0) : index(fill) {
        bounds = area;
        hitRect = area;
        depth = atDepth;
    }

    void OnAttach() override { attached++; }
    void OnDetach() override { detached++; }
    void OnPaletteChange() override { paletteChanges++; }
    void OnTimer(uint32_t overrun) override { overruns.push_back(overrun); }
    void OnHit(mRenderer* other) override { hits.push_back(other); }
    void Render(const RECT* rects, int32_t count) override {
        for (int32_t i = 0; i < count; i++) {
            rendered.push_back(rects[i]);
            const RECT& r = rects[i];
            BitmapInfo* info = stage->info;
            for (int32_t y = r.top; y < r.bottom; y++) {
                for (int32_t x = r.left; x < r.right; x++) {
                    info->topRow[y * info->rowStep + x] = paint ? paint(x, y) : index;
                }
            }
        }
    }

    uint8_t index;
    std::function<uint8_t(int32_t, int32_t)> paint;
    int attached = 0, detached = 0, paletteChanges = 0;
    std::vector<uint32_t> overruns;
    std::vector<mRenderer*> hits;
    std::vector<RECT> rendered;
};

// How many of the given rectangles cover each pixel of a width by height area.
struct CoverGrid {
    int32_t width, height;
    std::vector<int> cells;
    CoverGrid(int32_t w, int32_t h) : width(w), height(h), cells(size_t(w) * h) {}
    void Add(const RECT& r) {
        for (int32_t y = r.top; y < r.bottom; y++) {
            for (int32_t x = r.left; x < r.right; x++) cells[size_t(y) * width + x]++;
        }
    }
    int At(int32_t x, int32_t y) const { return cells[size_t(y) * width + x]; }
};

class DirectorTest : public PlatformTest {
protected:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    void SetUp() override {
        PlatformTest::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "StageTestWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }

    void TearDown() override {
        director.reset();
        PlatformTest::TearDown();
    }

    // A window whose client area is width by height, and a director on it.
    mDirector* Stage(int32_t width, int32_t height, int32_t capacity = 50) {
        window = CreateWindowExA(0, "StageTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, width,
                                 height, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        director = std::make_unique<mDirector>(window, capacity);
        return director.get();
    }

    // The changed list in list order, sentinel excluded.
    std::vector<RECT> Records() const {
        std::vector<RECT> out;
        DirtyRect* sentinel = director->dirtyRects;
        if (!sentinel) return out;
        for (DirtyRect* d = sentinel->next; d != sentinel && out.size() < 100000; d = d->next) {
            out.push_back(RECT{d->left, d->top, d->right, d->bottom});
        }
        return out;
    }

    void Invalidate(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        RECT r{left, top, right, bottom};
        director->Invalidate(&r, 1);
    }

    // Distinct colours in every entry, so that each index reaches the window as itself.
    static std::vector<RGBQUAD> Ramp() {
        std::vector<RGBQUAD> colors(256);
        for (int i = 0; i < 256; i++) {
            colors[i] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
        }
        return colors;
    }

    std::vector<uint8_t> Pixels() const {
        int32_t w = 0, h = 0;
        return TestWindowPixels(window, &w, &h);
    }
    uint8_t Pixel(int32_t x, int32_t y) const {
        int32_t w = 0, h = 0;
        std::vector<uint8_t> p = TestWindowPixels(window, &w, &h);
        return p.at(size_t(y) * w + x);
    }

    // Over two overlapping patterned renderers on the stage made by Stage(): a first frame,
    // then `change` (which leaves records in the changed list) with the patterns moved on, then
    // Compose and Present. The window must equal a full redraw on the recorded pixels, records
    // reaching up to 3 pixels past the right edge, and still show the first frame elsewhere.
    void ExpectRecordsRedrawnAsAFullRedraw(const RECT& lowArea, const RECT& highArea,
                                           const std::function<void()>& change,
                                           const std::string& label) {
        mDirector* d = director.get();
        const int32_t width = d->info->width, height = d->info->height;
        d->SetPaletteEntries(Ramp().data(), 0, 256);
        int generation = 0;
        Probe low(lowArea, 1), high(highArea, 2);
        low.paint = [&](int32_t x, int32_t y) {
            return uint8_t(10 + (x + 3 * y + generation) % 100);
        };
        high.paint = [&](int32_t x, int32_t y) {
            return uint8_t(120 + (2 * x + y + 7 * generation) % 100);
        };
        d->AddRenderer(&low);
        d->AddRenderer(&high);
        d->Tick();
        std::vector<uint8_t> before = Pixels();

        generation = 1;
        change();
        CoverGrid covered(width + 3, height);
        for (const RECT& r : Records()) covered.Add(r);
        d->Compose();
        d->Present();
        std::vector<uint8_t> partial = Pixels();

        Invalidate(0, 0, width, height);
        d->Tick();
        std::vector<uint8_t> full = Pixels();
        d->RemoveRenderer(&high);
        d->RemoveRenderer(&low);
        ASSERT_EQ(partial.size(), size_t(width) * height);
        for (int32_t y = 0; y < height; y++) {
            for (int32_t x = 0; x < width; x++) {
                size_t i = size_t(y) * width + x;
                ASSERT_EQ(partial[i], covered.At(x, y) > 0 ? full[i] : before[i])
                    << label << " at " << x << "," << y;
            }
        }
    }

    HWND window = nullptr;
    std::unique_ptr<mDirector> director;
};
