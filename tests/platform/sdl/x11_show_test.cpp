// The SDL backend on a real X display: its pixels read back from it, through shared memory of
// its own where the display has it, through SDL's window surface where it has not; and its
// waits on the display. Run by
// tests/integration/show_x11_test.sh on Xvfb with and without shared memory
// (PYXLE_TEST_X11=1); skipped otherwise.
#include "tests/support/PlatformTest.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/sdl/sdl_x11.h"
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#undef Expose // an event of X's own, and the backend's below

namespace {

using namespace pyxle::platform;

class SdlX11ShowTest : public PlatformTest {
protected:
    void SetUp() override {
        const char* wanted = std::getenv("PYXLE_TEST_X11");
        if (!wanted || std::strcmp(wanted, "1") != 0)
            GTEST_SKIP() << "run on an X display by show_x11_test.sh";
        PlatformTest::SetUp();
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_TRUE(kSdlBackend.Init()) << SDL_GetError();
    }

    void TearDown() override {
        kSdlBackend.Shutdown();
        PlatformTest::TearDown();
    }
};

// A window of 8-bit pixels and what the display is to show of it.
struct Shown {
    uint32_t id = 0;
    int32_t width, height;
    std::vector<uint8_t> pixels;
    std::vector<PALETTEENTRY> palette = std::vector<PALETTEENTRY>(256);
    std::vector<uint32_t> expected; // 0xRRGGBB

    Shown(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * size_t(h)) {
        expected.assign(pixels.size(), 0);
        SurfaceSpec spec{RECT{0, 0, w, h}, "shown", false, 0, "Shown"};
        id = kSdlBackend.CreateSurface(spec);
        SetPalette(0);
    }

    // 256 different colours; another set for each `shift`.
    void SetPalette(int shift) {
        for (int i = 0; i < 256; i++)
            palette[size_t(i)] =
                PALETTEENTRY{uint8_t(i), uint8_t(255 - i), uint8_t((i * 7 + shift) & 0xFF), 0};
    }

    void Show(const RECT& r) {
        kSdlBackend.ShowRects(id, pixels.data(), width, width, height, &r, 1, palette.data());
        for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, height); y++)
            for (int32_t x = std::max(r.left, 0); x < std::min(r.right, width); x++) {
                const PALETTEENTRY& e = palette[pixels[size_t(y) * size_t(width) + size_t(x)]];
                expected[size_t(y) * size_t(width) + size_t(x)] =
                    uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue;
            }
    }
    void ShowAll() { Show(RECT{0, 0, width, height}); }

    // New pixels in `r`, then shown.
    void Paint(const RECT& r, uint32_t seed) {
        for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, height); y++)
            for (int32_t x = std::max(r.left, 0); x < std::min(r.right, width); x++)
                pixels[size_t(y) * size_t(width) + size_t(x)] = uint8_t(x * 3 + y * 5 + seed);
        Show(r);
    }
};

// Events taken until none has come for a while; an exposure shows all again, as the window
// manager of the platform does.
void Settle(Shown& s) {
    BackendEvent e;
    for (int quiet = 0; quiet < 3;) {
        if (kSdlBackend.WaitEvent(&e, 20)) {
            if (e.kind == BackendEvent::Expose && e.surface == s.id) s.ShowAll();
        } else {
            quiet++;
        }
    }
}

// What the display shows of the window, pixel for pixel, against what it is to show; the
// first few differences reported.
void ExpectOnDisplay(const Shown& s, const char* when) {
    Display* display = nullptr;
    Window window = 0;
    ASSERT_TRUE(sdl::X11Of(sdl::WindowOf(s.id), &display, &window));
    XSync(display, False);
    XImage* image =
        XGetImage(display, window, 0, 0, unsigned(s.width), unsigned(s.height), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            shift++;
        }
        return uint32_t((pixel >> shift) & mask);
    };
    int wrong = 0;
    for (int32_t y = 0; y < s.height && wrong < 5; y++)
        for (int32_t x = 0; x < s.width && wrong < 5; x++) {
            unsigned long p = XGetPixel(image, x, y);
            uint32_t got = channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8 |
                           channel(p, image->blue_mask);
            uint32_t want = s.expected[size_t(y) * size_t(s.width) + size_t(x)];
            if (got != want) {
                ADD_FAILURE() << when << ": at " << x << "," << y << " the display shows "
                              << std::hex << got << ", not " << want;
                wrong++;
            }
        }
    XDestroyImage(image);
}

// A window larger than the staging memory, shown whole, then many frames of rectangles that
// begin and end anywhere (beyond the window too) with new pixels, a change of palette with
// all shown again, and a second window that goes with its pixels not yet put: the display
// shows every pixel as the palette says.
TEST_F(SdlX11ShowTest, TheDisplayShowsEveryPixelAsThePaletteSays) {
    Shown s(1100, 1000);
    ASSERT_NE(s.id, 0u);
    Display* display = nullptr;
    Window window = 0;
    ASSERT_TRUE(sdl::X11Of(sdl::WindowOf(s.id), &display, &window));
    EXPECT_EQ(sdl::DirectFormat(s.id) != nullptr, XShmQueryExtension(display) != False)
        << "the pixels go through shared memory of our own exactly where the display has it";

    for (size_t i = 0; i < s.pixels.size(); i++) s.pixels[i] = uint8_t(i * 7 + i / 1100);
    s.ShowAll();
    Settle(s);
    ExpectOnDisplay(s, "shown whole");

    uint32_t seed = 12345;
    auto next = [&seed](int32_t below) {
        seed = seed * 1103515245u + 12345u;
        return int32_t((seed >> 8) % uint32_t(below));
    };
    BackendEvent e;
    for (int frame = 0; frame < 120; frame++) {
        if (frame == 60) {
            s.SetPalette(90);
            s.ShowAll();
        }
        for (int k = 0; k < 20; k++) {
            int32_t left = next(1150) - 30, top = next(1050) - 30;
            RECT r{left, top, left + 1 + next(260), top + 1 + next(120)};
            s.Paint(r, uint32_t(frame * 20 + k));
        }
        if (frame == 90) {
            // Pixels of another window, converted and waiting, when it goes.
            Shown other(300, 200);
            ASSERT_NE(other.id, 0u);
            other.Paint(RECT{0, 0, 300, 200}, 7);
            kSdlBackend.DestroySurface(other.id);
        }
        while (kSdlBackend.WaitEvent(&e, 0))
            if (e.kind == BackendEvent::Expose && e.surface == s.id) s.ShowAll();
    }
    Settle(s);
    ExpectOnDisplay(s, "after 120 frames");
}

// The main thread holds SIGTERM back, so it lands on another thread while the main thread
// waits on the display: the wait ends at once all the same, with a quit.
using SdlX11WaitTest = SdlX11ShowTest;
TEST_F(SdlX11WaitTest, ASignalOnAnotherThreadEndsAWaitOnTheDisplayAtOnce) {
    SurfaceSpec spec{RECT{0, 0, 64, 48}, "waiting", false, 0, "Waiting"};
    ASSERT_NE(kSdlBackend.CreateSurface(spec), 0u);
    BackendEvent event;
    while (kSdlBackend.WaitEvent(&event, 0)) {
    }
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &term, &before), 0);
    pid_t waiter = pid_t(syscall(SYS_gettid));
    std::thread other([waiter, term] {
        pthread_sigmask(SIG_UNBLOCK, &term, nullptr); // a new thread holds back what its maker did
        // Once the main thread sleeps, in its wait.
        std::string stat = "/proc/self/task/" + std::to_string(waiter) + "/stat";
        for (;;) {
            std::ifstream in(stat);
            std::string line;
            std::getline(in, line);
            size_t close = line.rfind(')');
            if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S')
                break;
            std::this_thread::yield();
        }
        kill(getpid(), SIGTERM);
    });
    uint32_t start = SDL_GetTicks();
    bool got = kSdlBackend.WaitEvent(&event, 20000);
    uint32_t spent = SDL_GetTicks() - start;
    other.join();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(got);
    EXPECT_EQ(event.kind, BackendEvent::Quit);
    EXPECT_LT(spent, 10000u) << "the wait ran its course";
}

} // namespace
