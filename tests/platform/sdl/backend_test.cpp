// The SDL2 backend on SDL's offscreen video driver: windows, pixels through the palette,
// events as messages. Skipped where SDL video cannot start.
#include "platform/display.h"
#include "platform/sdl/sdl.h"
#include "platform/user/draw_target.h"
#include "platform/user/user_private.h"
#include "tests/platform/user/UserTest.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

using namespace pyxle::platform;

// Runs window, pixel and event checks against kSdlBackend instead of the headless backend. Set-up
// starts SDL video and selects the backend before the base fixture's own set-up. The tests make
// windows through the Win32-style calls or call the backend directly, and find the SDL window by
// the surface id kept in user::Window. They then read the window's pixels back, or push SDL events
// and drain the messages these become.
class SdlBackendTest : public UserTest {
protected:
    void SetUp() override {
        // Must come before Init, because SDL reads the driver name from the environment when video
        // starts. The last argument replaces a value already set.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // GTEST_SKIP returns from SetUp here, so neither SelectBackend nor UserTest::SetUp runs.
        // googletest still calls TearDown, which therefore also has to work after this early
        // return.
        if (!kSdlBackend.Init()) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
        SelectBackend(kSdlBackend);
        UserTest::SetUp();
    }

    void TearDown() override {
        // The base fixture is torn down while SDL video still runs and its backend is still
        // selected, so work it does on windows reaches the backend that made them.
        UserTest::TearDown();
        // Headless again, as every other test expects.
        kSdlBackend.Shutdown();
        SelectBackend(kHeadlessBackend);
        TestResetPlatform();
    }

    // Gives 0 for a handle that names no window. A test that needs the id after DestroyWindow has
    // to fetch it beforehand.
    static uint32_t SurfaceOf(HWND hwnd) {
        user::Window* w = user::Find(hwnd);
        return w ? w->surface : 0;
    }

    // The surface belongs to the SDL window and must not be freed. SDL makes a new one after a
    // resize, so ask again instead of keeping the pointer.
    static SDL_Surface* PixelsOf(uint32_t surface) {
        return SDL_GetWindowSurface(sdl::WindowOf(surface));
    }

    // The colour the window surface holds at a point, as 0xRRGGBB.
    static uint32_t ColourAt(const SDL_Surface* s, int x, int y) {
        // The pitch counts bytes, not pixels, and may include padding at the end of a row, so the
        // row offset cannot be worked out from the width.
        const uint8_t* p =
            static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
        // Starts at zero because the copy fills only BytesPerPixel bytes of it. SDL_GetRGB then
        // undoes the format's channel order, which lets the tests compare colours without knowing
        // the format.
        uint32_t packed = 0;
        std::memcpy(&packed, p, s->format->BytesPerPixel);
        uint8_t r, g, b;
        SDL_GetRGB(packed, s->format, &r, &g, &b);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }

    // Fills the whole surface, so that a pixel still holding this colour later is one the backend
    // did not write. The three components must stay equal to kPoison.
    static void Poison(uint32_t surface) {
        SDL_Surface* s = PixelsOf(surface);
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0x12, 0x34, 0x56));
    }

    // Every message waiting, without dispatching.
    static std::vector<MSG> Messages() { return Drain(); }
};

// In DistinctPalette red and green add up to 255 in each entry; here they are 0x12 + 0x34 = 70, so
// no converted pixel can pass for an untouched one.
constexpr uint32_t kPoison = 0x123456;

// 256 different colours, none of them the poison.
std::vector<PALETTEENTRY> DistinctPalette(int shift) {
    std::vector<PALETTEENTRY> p(256);
    // Red alone makes the entries differ. The shift changes only blue: entry 1 is (1, 254, 7) with
    // shift 0 and (1, 254, 107) with shift 100.
    for (int i = 0; i < 256; i++)
        p[size_t(i)] =
            PALETTEENTRY{uint8_t(i), uint8_t(255 - i), uint8_t((i * 7 + shift) & 0xFF), 0};
    return p;
}

// Packs the channels in the order ColourAt uses, so the two results compare directly. The entry's
// flags are left out.
uint32_t Rgb(const PALETTEENTRY& e) {
    return uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue;
}

TEST_F(SdlBackendTest, WindowsAreMadeHiddenAndShownWithTheirFirstPixels) {
    HWND hwnd = Make(WS_POPUP, 10, 20, 64, 48);
    uint32_t id = SurfaceOf(hwnd);
    SDL_Window* window = sdl::WindowOf(id);
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    // Made without WS_VISIBLE, so the SDL window exists at its full size but stays hidden until
    // ShowWindow.
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);

    ShowWindow(hwnd, SW_SHOW);
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);
    EXPECT_EQ(ColourAt(PixelsOf(id), 63, 47), 0u); // black, as the window's pixels start

    // The resize must reach the SDL window itself, not just the window's own record of its place.
    MoveWindow(hwnd, 0, 0, 32, 16, TRUE);
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);

    DestroyWindow(hwnd);
    // The surface id is also SDL's window id, so it is looked up twice: in the backend's table and
    // in SDL. A window dropped from the table but not destroyed would fail the second check.
    EXPECT_EQ(sdl::WindowOf(id), nullptr);
    EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
}

TEST_F(SdlBackendTest, AFullScreenPopupIsABorderlessWindowOfTheDisplay) {
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    // A program that sizes its popup by these metrics covers the display only if they equal the
    // display's bounds.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), bounds.w);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), bounds.h);
    HWND hwnd = Make(WS_POPUP | WS_VISIBLE, 0, 0, bounds.w, bounds.h);
    SDL_Window* window = sdl::WindowOf(SurfaceOf(hwnd));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS);
    // Covering the display comes from position and size alone; SDL's full-screen mode stays
    // unused.
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
    int x = -1, y = -1, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(x, bounds.x);
    EXPECT_EQ(y, bounds.y);
    EXPECT_EQ(w, bounds.w);
    EXPECT_EQ(h, bounds.h);
}

TEST_F(SdlBackendTest, ADriverThatShowsNothingIsADisplayOnlyWhenAskedForByName) {
    // Set-up has already selected the SDL backend, so another is put in place first. Otherwise the
    // name check below would pass even if UseDisplayBackend changed nothing.
    SelectBackend(kHeadlessBackend);
    EXPECT_TRUE(UseDisplayBackend()); // SDL_VIDEODRIVER names the offscreen driver
    EXPECT_STREQ(CurrentBackend().name, "sdl");
}

TEST_F(SdlBackendTest, VideoLeavesTheDisplaysScreenSaverOn) {
    // SDL turns it off while video runs unless told otherwise; the saver is run by it.
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

TEST_F(SdlBackendTest, AForeignWindowThatCannotBeAdoptedMakesNoSurface) {
    // The offscreen driver has no native windows; on X11 an id naming no window fails alike.
    SurfaceSpec spec{RECT{0, 0, 10, 10}, "preview", false, 0x1234, "Preview"};
    // 0 is the id that stands for no surface, the same value SurfaceOf gives for an unknown
    // handle.
    EXPECT_EQ(kSdlBackend.CreateSurface(spec), 0u);
    // This test has made no window, so an empty table shows that the failed call left no half-made
    // entry behind.
    EXPECT_TRUE(sdl::S().surfaces.empty());
}

TEST_F(SdlBackendTest, PixelsAreShownThroughThePaletteAndFollowItsChanges) {
    // 32 * 8 is 256 pixels, and pixel i holds index i, so each palette entry is checked exactly
    // once per pass.
    constexpr int32_t kW = 32, kH = 8;
    HWND hwnd = Make(WS_POPUP, 0, 0, kW, kH);
    uint32_t id = SurfaceOf(hwnd);
    std::vector<uint8_t> pixels(kW * kH);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i);
    RECT all{0, 0, kW, kH};
    // Both passes send the same indices, and only the palette's blue differs. Colours kept from
    // the first pass would fail the second.
    for (int shift : {0, 100}) {
        std::vector<PALETTEENTRY> palette = DistinctPalette(shift);
        kSdlBackend.ShowRects(id, pixels.data(), kW, kW, kH, &all, 1, palette.data());
        SDL_Surface* s = PixelsOf(id);
        ASSERT_NE(s, nullptr);
        for (int32_t y = 0; y < kH; y++)
            for (int32_t x = 0; x < kW; x++)
                ASSERT_EQ(ColourAt(s, x, y), Rgb(palette[pixels[size_t(y * kW + x)]]))
                    << x << "," << y << " shift " << shift;
    }
}

TEST_F(SdlBackendTest, OnlyTheGivenRectanglesAreConverted) {
    constexpr int32_t kW = 40, kH = 30;
    HWND hwnd = Make(WS_POPUP, 0, 0, kW, kH);
    uint32_t id = SurfaceOf(hwnd);
    std::vector<uint8_t> pixels(kW * kH, 200);
    std::vector<PALETTEENTRY> palette = DistinctPalette(0);
    RECT first{0, 0, 1, 1};
    // One pixel is shown before the poison goes on, so that anything done only for a window's
    // first pixels is over before the checked call.
    kSdlBackend.ShowRects(id, pixels.data(), kW, kW, kH, &first, 1, palette.data());
    Poison(id);
    // One rectangle inside, one reaching past the pixels on two sides, one wholly outside.
    RECT rects[] = {{2, 3, 7, 5}, {-5, 25, 3, 99}, {50, 0, 60, 10}};
    // Right and bottom edges are exclusive. The first rectangle covers 5 by 2 pixels; the second
    // is cut to x 0..2 and y 25..29; the third starts at x 50, beyond the width of 40, and must
    // write nothing.
    kSdlBackend.ShowRects(id, pixels.data(), kW, kW, kH, rects, 3, palette.data());
    SDL_Surface* s = PixelsOf(id);
    // The second rectangle's left and bottom limits are missing here because the loops below stay
    // within the pixels anyway.
    auto inside = [](int32_t x, int32_t y) {
        return (x >= 2 && x < 7 && y >= 3 && y < 5) || (x < 3 && y >= 25);
    };
    for (int32_t y = 0; y < kH; y++)
        for (int32_t x = 0; x < kW; x++)
            ASSERT_EQ(ColourAt(s, x, y), inside(x, y) ? Rgb(palette[200]) : kPoison)
                << x << "," << y;
}

// Rows long enough to be written a cache line at a time, starting and ending anywhere in one.
TEST_F(SdlBackendTest, LongRowsAreConvertedWholeWhereverTheyStartAndEnd) {
    constexpr int32_t kW = 120, kH = 6;
    HWND hwnd = Make(WS_POPUP, 0, 0, kW, kH);
    uint32_t id = SurfaceOf(hwnd);
    std::vector<uint8_t> pixels(kW * kH);
    // Neighbouring pixels get different indices, since each step adds 7 modulo 256. A row written
    // one column off would therefore show wrong colours.
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i * 7 + 3);
    std::vector<PALETTEENTRY> palette = DistinctPalette(0);
    RECT first{0, 0, 1, 1};
    kSdlBackend.ShowRects(id, pixels.data(), kW, kW, kH, &first, 1, palette.data());
    // At four bytes a pixel, 16 pixels fill a 64-byte cache line, so starts at 15, 16 and 17 fall
    // just before, on and just after a line boundary counted from the row's start.
    for (int32_t left : {0, 1, 3, 15, 16, 17}) {
        for (int32_t right : {left + 16, left + 17, left + 31, left + 64, kW - 1, kW}) {
            // Needed in every round: colours left by the previous rectangle would otherwise look
            // like writes outside this one.
            Poison(id);
            // Rows 0 and 5 lie outside, so a write above or below the rectangle shows as well as
            // one past its ends.
            RECT r{left, 1, right, 5};
            kSdlBackend.ShowRects(id, pixels.data(), kW, kW, kH, &r, 1, palette.data());
            SDL_Surface* s = PixelsOf(id);
            for (int32_t y = 0; y < kH; y++)
                for (int32_t x = 0; x < kW; x++) {
                    bool inside = x >= left && x < right && y >= 1 && y < 5;
                    ASSERT_EQ(ColourAt(s, x, y),
                              inside ? Rgb(palette[pixels[size_t(y * kW + x)]]) : kPoison)
                        << x << "," << y << " in " << left << ".." << right;
                }
        }
    }
}

TEST_F(SdlBackendTest, DrawnPixelsShowInSystemColoursAndExposureShowsAll) {
    HWND hwnd = Make(WS_POPUP | WS_VISIBLE, 0, 0, 20, 10);
    uint32_t id = SurfaceOf(hwnd);
    DrawTarget t;
    ASSERT_TRUE(GetWindowDrawTarget(hwnd, &t));
    std::fill(t.pixels, t.pixels + 20 * 10, uint8_t(252)); // static blue
    t.pixels[5 * t.pitch + 4] = 249;                       // static red
    Poison(id);
    // The rectangle is exactly one pixel, (4, 5). Its neighbour at (5, 5) must keep the poison
    // although the window's own pixels there are blue.
    SurfacePixelsChanged(hwnd, RECT{4, 5, 5, 6});
    SDL_Surface* s = PixelsOf(id);
    EXPECT_EQ(ColourAt(s, 4, 5), 0xFF0000u);
    EXPECT_EQ(ColourAt(s, 5, 5), kPoison);

    // The display lost what the window showed: all of it comes again.
    Poison(id);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&e);
    // Draining the messages is what makes the backend take the pushed event. The messages
    // themselves do not matter here.
    Messages();
    s = PixelsOf(id);
    EXPECT_EQ(ColourAt(s, 4, 5), 0xFF0000u);
    EXPECT_EQ(ColourAt(s, 0, 0), 0x0000FFu);
    EXPECT_EQ(ColourAt(s, 19, 9), 0x0000FFu);
}

// The scancode defaults to unknown, so a case that gives only a key symbol tests the symbol alone.
// The window id is still 0 and SetWindowId fills it in.
SDL_Event Key(uint32_t type, SDL_Keycode sym, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

SDL_Event Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event starts zeroed and the last byte is left alone, so the text stays terminated. A
    // longer text would be cut, perhaps inside a character.
    std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    return e;
}

SDL_Event Button(uint32_t type, uint8_t button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event WindowEvent(uint8_t event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

// Each kind of event keeps the window id in a member of its own. Types not listed, such as
// SDL_USEREVENT, are left unchanged. A new kind of event in the tests needs a case here, or it
// goes out with id 0.
void SetWindowId(SDL_Event& e, uint32_t id) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        e.key.windowID = id;
        break;
    case SDL_TEXTINPUT:
        e.text.windowID = id;
        break;
    case SDL_MOUSEMOTION:
        e.motion.windowID = id;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        e.button.windowID = id;
        break;
    case SDL_WINDOWEVENT:
        e.window.windowID = id;
        break;
    default:
        break;
    }
}

TEST_F(SdlBackendTest, EventsBecomeMessagesOfTheirWindow) {
    struct Case {
        const char* what;
        SDL_Event event;
        UINT message; // 0: none
        WPARAM wParam;
        LPARAM lParam;
    };
    SDL_Event user{};
    user.type = SDL_USEREVENT;
    // The cases run in order on one window and share key and button state. Left and right are
    // released before the next button goes down; middle stays down, but no later case yields a
    // mouse message. In the key-up lParam, 0xC0000001 is a repeat count of 1 with the
    // previous-state and transition bits set. MAKELPARAM(5, 7) is 0x00070005, x in the low half.
    const Case cases[] = {
        {"letter down", Key(SDL_KEYDOWN, SDLK_a), WM_KEYDOWN, 'A', 1},
        {"letter up", Key(SDL_KEYUP, SDLK_a), WM_KEYUP, 'A', LPARAM(0xC0000001u)},
        {"digit", Key(SDL_KEYDOWN, SDLK_7), WM_KEYDOWN, '7', 1},
        {"F5", Key(SDL_KEYDOWN, SDLK_F5), WM_KEYDOWN, VK_F5, 1},
        {"left arrow", Key(SDL_KEYDOWN, SDLK_LEFT), WM_KEYDOWN, VK_LEFT, 1},
        {"escape", Key(SDL_KEYDOWN, SDLK_ESCAPE), WM_KEYDOWN, VK_ESCAPE, 1},
        {"return", Key(SDL_KEYDOWN, SDLK_RETURN), WM_KEYDOWN, VK_RETURN, 1},
        {"space", Key(SDL_KEYDOWN, SDLK_SPACE), WM_KEYDOWN, VK_SPACE, 1},
        {"keypad 3", Key(SDL_KEYDOWN, SDLK_KP_3), WM_KEYDOWN, VK_NUMPAD3, 1},
        {"a layout's own letter: by its place", Key(SDL_KEYDOWN, 0xE4, SDL_SCANCODE_Q), WM_KEYDOWN,
         'Q', 1},
        {"a key without a code", Key(SDL_KEYDOWN, SDLK_VOLUMEUP), 0, 0, 0},
        {"typed Latin-1 letter", Text("\xC3\xA9"), WM_CHAR, 0xE9, 1},
        {"typed ASCII: the key makes it", Text("a"), 0, 0, 0},
        {"typed beyond Latin-1", Text("\xE2\x82\xAC"), WM_UNICHAR, 0x20AC, 1},
        {"typed broken", Text("\xE2\x82"), 0, 0, 0},
        {"mouse move", Motion(5, 7), WM_MOUSEMOVE, 0, MAKELPARAM(5, 7)},
        {"left down", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 4), WM_LBUTTONDOWN,
         MK_LBUTTON, MAKELPARAM(3, 4)},
        {"left up", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 3, 4), WM_LBUTTONUP, 0,
         MAKELPARAM(3, 4)},
        {"right down", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 2), WM_RBUTTONDOWN,
         MK_RBUTTON, MAKELPARAM(1, 2)},
        {"right up", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 2), WM_RBUTTONUP, 0,
         MAKELPARAM(1, 2)},
        {"middle down", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 2), WM_MBUTTONDOWN,
         MK_MBUTTON, MAKELPARAM(1, 2)},
        {"side button", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 2), 0, 0, 0},
        {"close", WindowEvent(SDL_WINDOWEVENT_CLOSE), WM_CLOSE, 0, 0},
        {"focus gained", WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), 0, 0, 0},
        {"an event of no meaning here", user, 0, 0, 0},
        // Modifiers last: once down they stay down in the flags of mouse messages.
        {"right shift", Key(SDL_KEYDOWN, SDLK_RSHIFT), WM_KEYDOWN, VK_SHIFT, 1},
        {"left control", Key(SDL_KEYDOWN, SDLK_LCTRL), WM_KEYDOWN, VK_CONTROL, 1},
        {"right alt", Key(SDL_KEYDOWN, SDLK_RALT), WM_KEYDOWN, VK_MENU, 1},
    };
    HWND hwnd = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 40);
    uint32_t id = SurfaceOf(hwnd);
    Messages(); // whatever the driver sent on its own
    for (const Case& c : cases) {
        SDL_Event e = c.event;
        SetWindowId(e, id);
        // SDL_PushEvent gives 1 when the event was queued, 0 when it was filtered out and a
        // negative value on error, so only 1 means the case really runs.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << c.what << ": " << SDL_GetError();
        std::vector<MSG> got = Messages();
        if (!c.message) {
            // The streamed text is evaluated only when the check fails, and then got has a front
            // element.
            EXPECT_TRUE(got.empty()) << c.what << ": " << got.front().message;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0].hwnd, hwnd) << c.what;
        EXPECT_EQ(got[0].message, c.message) << c.what;
        EXPECT_EQ(got[0].wParam, c.wParam) << c.what;
        EXPECT_EQ(got[0].lParam, c.lParam) << c.what;
    }
}

// An input method's text of several characters at once: a message each, in order, the first
// at once and the rest before anything that came after.
TEST_F(SdlBackendTest, EachCharacterOfATypedTextBecomesAMessage) {
    HWND hwnd = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 40);
    uint32_t id = SurfaceOf(hwnd);
    Messages();
    // The x yields nothing, as ASCII text comes from its key. The lone C3 is dropped, but the E6
    // after it must still start the next character. Code points up to 0xFF arrive as WM_CHAR,
    // higher ones as WM_UNICHAR.
    SDL_Event text = Text("x\xE6\x97\xA5\xC3\xE6\x9C\xAC\xC3\xA9"); // x日, a broken byte, 本é
    SDL_Event key = Key(SDL_KEYDOWN, SDLK_RETURN);
    SetWindowId(text, id);
    SetWindowId(key, id);
    SDL_PushEvent(&text);
    // Queued before any message is taken, so the key is already waiting while the text's later
    // characters are still to be delivered.
    SDL_PushEvent(&key);
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const MSG& m : Messages()) got.emplace_back(m.message, m.wParam);
    std::vector<std::pair<UINT, WPARAM>> want = {
        {WM_UNICHAR, 0x65E5}, {WM_UNICHAR, 0x672C}, {WM_CHAR, 0xE9}, {WM_KEYDOWN, VK_RETURN}};
    EXPECT_EQ(got, want);
}

// A window with a system menu (a dialog) closes through it, unless disabled; a move by the
// window manager is noted in the window's place.
TEST_F(SdlBackendTest, ADialogsCloseGoesThroughItsSystemMenuAndMovesAreNoted) {
    HWND hwnd = Make(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 10, 20, 50, 40);
    uint32_t id = SurfaceOf(hwnd);
    Messages();
    SDL_Event close = WindowEvent(SDL_WINDOWEVENT_CLOSE);
    SetWindowId(close, id);
    SDL_PushEvent(&close);
    std::vector<MSG> got = Messages();
    ASSERT_EQ(got.size(), 1u);
    // The same event gave WM_CLOSE for the plain popup of the table test; WS_SYSMENU is what turns
    // it into a system command.
    EXPECT_EQ(got[0].message, UINT(WM_SYSCOMMAND));
    EXPECT_EQ(got[0].wParam, WPARAM(SC_CLOSE));
    EnableWindow(hwnd, FALSE); // the owner of a modal dialog takes no close
    SDL_PushEvent(&close);
    EXPECT_TRUE(Messages().empty());
    EnableWindow(hwnd, TRUE);
    SDL_Event moved = WindowEvent(SDL_WINDOWEVENT_MOVED);
    // For a move, data1 and data2 carry the new x and y.
    moved.window.data1 = 300;
    moved.window.data2 = 200;
    SetWindowId(moved, id);
    SDL_PushEvent(&moved);
    Messages();
    RECT r{};
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 200);
    // Only the place may change: the width is still the 50 the window was made with.
    EXPECT_EQ(r.right - r.left, 50);
}

TEST_F(SdlBackendTest, SeveralEventsWaitingAreTakenInOrderAndQuitEndsTheLoop) {
    HWND hwnd = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 40);
    uint32_t id = SurfaceOf(hwnd);
    Messages();
    SDL_Event events[] = {Key(SDL_KEYDOWN, SDLK_b), Motion(9, 8),
                          Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 9, 8)};
    for (SDL_Event& e : events) {
        SetWindowId(e, id);
        SDL_PushEvent(&e);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    std::vector<MSG> got = Messages();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].message, UINT(WM_KEYDOWN));
    EXPECT_EQ(got[1].message, UINT(WM_MOUSEMOVE));
    EXPECT_EQ(got[2].message, UINT(WM_LBUTTONDOWN));
    EXPECT_EQ(got[3].message, UINT(WM_QUIT));
    MSG msg;
    // WM_QUIT comes out once and leaves nothing behind it in the queue.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(SdlBackendTest, ASigtermEndsAWaitWithOneQuitAndIgnoredSignalsStayIgnored) {
    Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 40);
    Messages();
    std::thread other([] { kill(getpid(), SIGTERM); });
    // Joining first means the signal has been sent before the wait begins. kill addresses the
    // whole process, so either thread may be the one that receives it.
    other.join();
    BackendEvent event;
    // The limit is in milliseconds; it turns a lost signal into a failure instead of a hang.
    ASSERT_TRUE(kSdlBackend.WaitEvent(&event, 30000));
    EXPECT_EQ(event.kind, BackendEvent::Quit);
    EXPECT_FALSE(kSdlBackend.WaitEvent(&event, 0)); // one signal, one quit

    // Without video the signals have their own effect again; one the program was started to
    // ignore is left alone.
    kSdlBackend.Shutdown();
    struct sigaction now {};
    // With a null new action the call only reads the current handler.
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    // Has to be set while the backend is shut down, since Init is what finds the signal ignored
    // and leaves it so. This second Init also gives TearDown a running backend to shut down.
    signal(SIGINT, SIG_IGN);
    ASSERT_TRUE(kSdlBackend.Init());
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_NE(now.sa_handler, SIG_DFL);
    // Signal handling belongs to the process, so an ignored SIGINT would carry over into later
    // tests.
    signal(SIGINT, SIG_DFL);
}

TEST(SdlMergeRectsTest, OverlappingAndTouchingRectsMergeWhereTheirUnionWastesNothing) {
    using pyxle::platform::sdl::MergeRects;
    // SDL_Rect has no equality operator, so rectangles are compared as lists of numbers.
    auto key = [](const SDL_Rect& r) { return std::vector<int>{r.x, r.y, r.w, r.h}; };
    // In the merged cases the union is no larger than the two areas together: the sprite's is 67 *
    // 66 = 4422 against 8192. The corner case would need 190 * 190 = 36100 for 20000, so it stays
    // apart. In the chain the first two rectangles do not touch; they join only once the third has
    // bridged them.
    struct Case {
        const char* name;
        std::vector<SDL_Rect> in;
        std::vector<std::vector<int>> out;
    } cases[] = {
        {"a sprite's old and new place",
         {{100, 100, 64, 64}, {103, 98, 64, 64}, {900, 500, 32, 32}},
         {{100, 98, 67, 66}, {900, 500, 32, 32}}},
        {"side by side", {{0, 0, 10, 20}, {10, 0, 5, 20}}, {{0, 0, 15, 20}}},
        {"one inside another", {{5, 5, 2, 2}, {0, 0, 10, 10}}, {{0, 0, 10, 10}}},
        {"a chain", {{0, 0, 10, 10}, {20, 0, 10, 10}, {8, 0, 14, 10}}, {{0, 0, 30, 10}}},
        {"far apart", {{0, 0, 10, 10}, {11, 11, 10, 10}}, {{0, 0, 10, 10}, {11, 11, 10, 10}}},
        {"a corner each",
         {{0, 0, 100, 100}, {90, 90, 100, 100}},
         {{0, 0, 100, 100}, {90, 90, 100, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<int>> got;
        // The results are compared in order, so the place of each surviving rectangle in the list
        // counts too.
        for (const SDL_Rect& r : MergeRects(c.in)) got.push_back(key(r));
        EXPECT_EQ(got, c.out);
    }
}

TEST(SdlText, TypedTextIsACharEventForEachCodePointBeyondAscii) {
    // Some literals are split because a hex escape takes in every hex digit that follows: without
    // the break, the 5 or the a would become part of the escape.
    struct Case {
        const char* text;
        std::vector<uint32_t> keys;
    } cases[] = {
        {"Preis\xE2\x82\xAC"
         "5x",
         {0x20AC}},
        {"\xE6\x97\xA5\xE6\x9C\xAC", {0x65E5, 0x672C}},
        {"\xC3\xA9\xF0\x9F\x98\x80", {0xE9, 0x1F600}},
        {"\xE6\x97"
         "a\xA5\xC3\xA9",
         {0xE9}}, // cut short, then a stray continuation byte
        {"\xED\xA0\x80\xF4\x90\x80\x80\xE0\x80\xAF", {}}, // surrogate, beyond, overlong
        {"abc", {}},
    };
    for (const Case& c : cases) {
        std::deque<BackendEvent> events;
        // The 7 is just a surface id to find again in each event. Characters are appended in text
        // order, and a text with none beyond ASCII leaves the queue empty.
        pyxle::platform::sdl::CharsOfText(c.text, 7, &events);
        std::vector<uint32_t> keys;
        for (const BackendEvent& e : events) {
            EXPECT_EQ(e.kind, BackendEvent::Char);
            EXPECT_EQ(e.surface, 7u);
            keys.push_back(e.key);
        }
        EXPECT_EQ(keys, c.keys) << c.text;
    }
}

TEST(SdlText, Latin1AndUtf8) {
    using pyxle::platform::sdl::Latin1FromUtf8;
    using pyxle::platform::sdl::Utf8FromLatin1;
    // Each byte from 0x80 up becomes two: 0xE9 gives C3 A9, and 0xFF gives C3 BF.
    EXPECT_EQ(Utf8FromLatin1("Caf\xE9 \xFF"), "Caf\xC3\xA9 \xC3\xBF");
    EXPECT_EQ(Utf8FromLatin1(nullptr), "");
    struct Case {
        const char* utf8;
        const char* latin1;
    };
    // Unlike CharsOfText, this keeps ASCII and drops what lies above 0xFF. A broken sequence costs
    // only its own bytes: after a lone C3 the plain b is kept. C1 81 would decode to 0x41, a
    // letter that fits one byte, so it is refused.
    for (Case c : {
             Case{"Caf\xC3\xA9 \xC3\xBF", "Caf\xE9 \xFF"},
             Case{"\xE2\x82\xAC!", "!"}, // beyond Latin-1
             Case{"\x80\xBF"
                  "a",
                  "a"},        // stray continuation bytes
             Case{"\xC3", ""}, // cut short at the end
             Case{"\xC3"
                  "b",
                  "b"},                      // cut short by a plain byte
             Case{"\xC1\x81", ""},           // an overlong ASCII letter
             Case{"\xF0\x9F\x98\x80x", "x"}, // four bytes
         })
        EXPECT_EQ(Latin1FromUtf8(c.utf8), c.latin1) << c.utf8;
}

} // namespace
