// Fixture for stage tests: a visible window of a chosen size, a director on it, and a probe
// renderer that records what the director asks of it and paints a pattern of its own.
#pragma once

#include "engine/mDirector.h"
#include "engine/mRenderer.h"
#include "graphics/mBitmap.h"
#include "platform/user.h"
#include "tests/support/PlatformTest.h"

#include <cstdint>
#include <functional>
#include <memory>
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

inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline void PrintTo(const RECT& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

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

    HWND window = nullptr;
    std::unique_ptr<mDirector> director;
};
