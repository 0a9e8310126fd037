// The SDL2 backend: each top-level surface an SDL window whose window surface shows the 8-bit
// pixels through the system palette; SDL events become backend events on the one thread.
#include "platform/display.h"
#include "platform/sdl/sdl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace pyxle::platform {
namespace sdl {

State& S() {
    static State state;
    return state;
}

SDL_Window* WindowOf(uint32_t surface) {
    auto it = S().surfaces.find(surface);
    return it == S().surfaces.end() ? nullptr : it->second.window;
}

uint32_t SurfaceOfWindow(uint32_t windowId, SDL_Point* at) {
    SDL_Point none{0, 0};
    if (!at) at = &none;
    *at = SDL_Point{0, 0};
    for (const auto& [id, s] : S().surfaces) {
        if (id == windowId) {
            *at = s.at;
            return id;
        }
        for (const Part& p : s.more)
            if (SDL_GetWindowID(p.window) == windowId) {
                *at = p.at;
                return id;
            }
    }
    return windowId; // none of ours: as it came
}

DisplayKind CurrentDisplay() {
    return S().kind;
}

namespace {

DisplayKind KindOfDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) return DisplayKind::X11;
    if (driver && std::strcmp(driver, "wayland") == 0) return DisplayKind::Wayland;
    return DisplayKind::Other;
}

bool Init() {
    State& s = S();
    if (s.videoUp) return true;
    // Plain window surfaces: SDL would otherwise back each one with an OpenGL texture, which
    // costs a whole core under a software renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A click that brings a window forward is still a click (it ends the saver).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SDL keeps the display's screen saver off while video runs (over D-Bus as well, which
    // also costs a bus connection at start): wrong for a program that is itself the saver,
    // and run by one.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A window closed by the display is asked to close like any other, never the end of the
    // process: that comes from signals (below) and the program alone.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // SIGINT and SIGTERM are taken by handlers of our own, which wake a wait at once.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    StartSignals();
    s.videoUp = true;
    s.kind = KindOfDriver();
    return true;
}

// Every window goes, and video with it; Init brings video back.
void Shutdown() {
    State& s = S();
    EndDirect();
    EndLocks();
    WaylandEnd();
    for (auto& [id, surface] : s.surfaces) {
        for (const Part& p : surface.more) SDL_DestroyWindow(p.window);
        SDL_DestroyWindow(surface.window);
        if (surface.adopted) ForgetAdopted(surface.adopted);
    }
    if (s.videoUp) {
        StopSignals();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    s = State{};
}

SDL_Rect PrimaryBounds() {
    SDL_Rect r{0, 0, 0, 0};
    if (!S().videoUp || SDL_GetDisplayBounds(0, &r) != 0) r = SDL_Rect{0, 0, 0, 0};
    return r;
}

void ScreenSize(int32_t* width, int32_t* height) {
    SDL_Rect r = PrimaryBounds();
    if (width) *width = r.w;
    if (height) *height = r.h;
}

// The X11 screen's monitors where it lists them, else SDL's displays; moved so that the
// primary display's origin is 0,0, as for the surfaces.
int32_t Monitors(RECT* rects, int32_t capacity) {
    if (!S().videoUp) return 0;
    std::vector<SDL_Rect> found = X11Monitors();
    if (found.empty()) {
        for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; i++) {
            SDL_Rect r{0, 0, 0, 0};
            if (SDL_GetDisplayBounds(i, &r) == 0 && r.w > 0 && r.h > 0) found.push_back(r);
        }
    }
    SDL_Rect origin = PrimaryBounds();
    for (int32_t i = 0; i < capacity && size_t(i) < found.size(); i++) {
        const SDL_Rect& r = found[size_t(i)];
        rects[i] = RECT{r.x - origin.x, r.y - origin.y, r.x - origin.x + r.w, r.y - origin.y + r.h};
    }
    return int32_t(found.size());
}

int Side(int32_t from, int32_t to) {
    return std::max(to - from, 1);
}

// The window of a surface; for one inside a foreign native window, `adopted` is the native
// window it draws in.
SDL_Window* MakeWindow(const SurfaceSpec& spec, uintptr_t* adopted) {
    *adopted = 0;
    if (spec.nativeParent) {
        // A foreign native window (an X11 window id): the surface draws inside it. Failed
        // requests about it (another client holding its button presses) are noted from the
        // start, not fatal.
        uintptr_t native = NativeDrawingWindow(spec.nativeParent);
        if (!native) return nullptr;
        NoteAdopted(native);
        SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(native));
        if (window)
            *adopted = native;
        else
            ForgetAdopted(native);
        return window;
    }
    std::string title = Utf8FromLatin1(spec.title);
    const RECT& r = spec.screenRect;
    SDL_Window* window;
    if (spec.coverScreen) {
        // A borderless window over the primary display and any other monitor it is asked to
        // cover (SDL's desktop full-screen mode keeps to one display, and stays small where no
        // window manager runs). Its rectangle counts from the primary display's origin.
        SDL_Rect d = PrimaryBounds();
        window = SDL_CreateWindow(
            title.c_str(), d.x + r.left, d.y + r.top, Side(r.left, r.right), Side(r.top, r.bottom),
            SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
    } else {
        window = SDL_CreateWindow(title.c_str(), r.left, r.top, Side(r.left, r.right),
                                  Side(r.top, r.bottom), SDL_WINDOW_HIDDEN);
    }
    NameNativeWindow(window, spec.className);
    return window;
}

void DestroyWindows(const Surface& s) {
    for (const Part& p : s.more) {
        WaylandForget(p.window);
        SDL_DestroyWindow(p.window);
    }
    WaylandForget(s.window);
    SDL_DestroyWindow(s.window);
    if (s.adopted) ForgetAdopted(s.adopted);
}

uint32_t CreateSurface(const SurfaceSpec& spec) {
    if (!S().videoUp) return 0;
    S().lastPump = 0;
    Surface made;
    if (spec.coverScreen && !spec.nativeParent && OnWayland()) {
        // Where windows cannot be placed: one full screen on each output.
        std::string title = Utf8FromLatin1(spec.title);
        const RECT& r = spec.screenRect;
        SDL_Rect cover{r.left, r.top, Side(r.left, r.right), Side(r.top, r.bottom)};
        if (!WaylandCover(title.c_str(), cover, &made)) return 0;
    } else {
        made.window = MakeWindow(spec, &made.adopted);
        if (!made.window) return 0;
    }
    uint32_t id = SDL_GetWindowID(made.window);
    if (id == 0 || S().surfaces.count(id)) {
        DestroyWindows(made);
        return 0;
    }
    // An owned window (a dialog over its owner) stays above its owner.
    if (SDL_Window* owner = WindowOf(spec.ownerSurface)) SDL_SetWindowModalFor(made.window, owner);
    Surface& surface = S().surfaces[id];
    surface = std::move(made); // an adopted window noted as such by MakeWindow
    SDL_Window* window = surface.window;
    // An adopted window is already on screen.
    surface.shown = (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0;
    if (spec.lock) LockSurface(id);
    return id;
}

void DestroySurface(uint32_t surface) {
    auto it = S().surfaces.find(surface);
    if (it == S().surfaces.end()) return;
    S().lastPump = 0;
    ForgetGrab(surface);
    ForgetLock(surface);
    ForgetDirect(surface);
    DestroyWindows(it->second);
    S().surfaces.erase(it);
}

void MoveSurface(uint32_t surface, const RECT& r) {
    SDL_Window* window = WindowOf(surface);
    // Foreign windows and full-screen ones keep their place.
    if (!window || (SDL_GetWindowFlags(window) & (SDL_WINDOW_FOREIGN | SDL_WINDOW_FULLSCREEN)))
        return;
    S().lastPump = 0;
    SDL_SetWindowPosition(window, r.left, r.top);
    SDL_SetWindowSize(window, Side(r.left, r.right), Side(r.top, r.bottom));
}

void SurfaceSize(uint32_t surface, int32_t* width, int32_t* height) {
    int w = 0, h = 0;
    if (SDL_Window* window = WindowOf(surface)) SDL_GetWindowSize(window, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

void ShowPointer(bool shown) {
    S().lastPump = 0;
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

DisplayTraits Traits() {
    switch (CurrentDisplay()) {
    case DisplayKind::X11:
        return DisplayTraits{"X11", true, true};
    case DisplayKind::Wayland:
        return DisplayTraits{"Wayland", false, false};
    case DisplayKind::Other:
        break;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    return DisplayTraits{driver ? driver : "no display", false, false};
}

} // namespace
} // namespace sdl

const Backend kSdlBackend = {
    "sdl",
    "SDL2 windows on the current display",
    sdl::Init,
    sdl::Shutdown,
    sdl::ScreenSize,
    sdl::Monitors,
    sdl::CreateSurface,
    sdl::DestroySurface,
    sdl::MoveSurface,
    sdl::SurfaceSize,
    sdl::ShowRects,
    sdl::WaitEvent,
    sdl::MessageBox,
    sdl::ShowPointer,
    sdl::NativeRootWindow,
    sdl::RaiseOtherProgramsWindow,
    sdl::GrabInput,
    sdl::LockSurface,
    sdl::Traits,
};

namespace {

// SDL falls back to a driver that shows nothing where it finds no display; that counts as a
// display only when asked for by name.
bool ShowsNothing(const char* driver) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool invisible = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
    return invisible && !(asked && SDL_strcasecmp(asked, driver) == 0);
}

// Where no Wayland display is named, only X11 is tried: SDL would otherwise go on to Wayland
// after X11, whose library complains on stderr about XDG_RUNTIME_DIR.
void PreferX11WithoutWayland() {
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if (!SDL_getenv("SDL_VIDEODRIVER") && !(wayland && *wayland))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
}

std::string DisplayNamed() {
    const char* display = SDL_getenv("DISPLAY");
    std::string named = !display || !*display ? "DISPLAY is not set"
                                              : std::string("DISPLAY is \"") + display + "\"";
    if (const char* wayland = SDL_getenv("WAYLAND_DISPLAY"); wayland && *wayland)
        named += std::string(", WAYLAND_DISPLAY is \"") + wayland + "\"";
    return named;
}

} // namespace

bool UseDisplayBackend(std::string* problem) {
    PreferX11WithoutWayland();
    std::string why;
    if (!kSdlBackend.Init()) {
        why = DisplayNamed() + ": " + SDL_GetError();
    } else if (const char* driver = SDL_GetCurrentVideoDriver(); !driver || ShowsNothing(driver)) {
        kSdlBackend.Shutdown();
        why = DisplayNamed() + ": no video driver with a screen";
    }
    if (!why.empty()) {
        if (problem) *problem = why;
        return false;
    }
    SelectBackend(kSdlBackend);
    UseSoundOutput();
    return true;
}

} // namespace pyxle::platform
