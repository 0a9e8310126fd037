// The backend's Wayland pieces. SDL's window surface exists on Wayland only as an OpenGL texture,
// which costs a whole core under a software renderer; here each window shows a buffer of our own
// in memory shared with the compositor (wl_shm), of which only the changed rectangles are drawn
// and reported. One buffer a window, drawn in place without waiting for the compositor to let it
// go: a compositor either copies what a commit reports changed, or reads the buffer where it
// lies when it draws, and either way finds the latest pixels (at worst one frame shows torn);
// a ring of buffers would have each drawn again where the frames before changed the others.
// The compositor's events about our buffers come on a queue of our own, which SDL's look at
// the display fills.
//
// A program cannot place its windows on Wayland: a surface over the screen is one full-screen
// window on each output.
#include "platform/sdl/sdl.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <map>
#include <string>

namespace pyxle::platform::sdl {

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
namespace {

struct Window {
    wl_surface* surface = nullptr;
    int32_t width = 0, height = 0, pitch = 0;
    void* memory = nullptr;
    size_t bytes = 0;
    wl_shm_pool* pool = nullptr;
    wl_buffer* buffer = nullptr;
    bool fresh = false;          // made since the last commit: nothing of it on screen yet
    std::vector<SDL_Rect> drawn; // what the next frame changes
};

struct Shm {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    bool tried = false;
};

Shm gShm;
std::map<SDL_Window*, Window> gWindows;
SDL_PixelFormat* gFormat = nullptr;

bool WaylandOf(SDL_Window* window, wl_display** display, wl_surface** surface) {
    if (!window || !OnWayland()) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
    *display = info.info.wl.display;
    *surface = info.info.wl.surface;
    return *display && *surface;
}

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::string(interface) == wl_shm_interface.name && !gShm.shm)
        gShm.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}
void OnGlobalGone(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener{OnGlobal, OnGlobalGone};

// The compositor's shared memory, on SDL's connection with a queue of our own.
bool StartShm(wl_display* display) {
    if (gShm.tried) return gShm.shm && gShm.display == display;
    gShm.tried = true;
    gShm.display = display;
    gShm.queue = wl_display_create_queue(display);
    if (!gShm.queue) return false;
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (!wrapped) return false;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), gShm.queue);
    gShm.registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    if (!gShm.registry) return false;
    wl_registry_add_listener(gShm.registry, &kRegistryListener, nullptr);
    wl_display_roundtrip_queue(display, gShm.queue);
    // What the round trip read for SDL waits in its queue: SDL looks at the next chance.
    S().lastPump = 0;
    return gShm.shm != nullptr;
}

void Release(Window& w) {
    if (w.buffer) wl_buffer_destroy(w.buffer);
    if (w.pool) wl_shm_pool_destroy(w.pool);
    if (w.memory) munmap(w.memory, w.bytes);
    w.buffer = nullptr;
    w.pool = nullptr;
    w.memory = nullptr;
    w.bytes = 0;
    w.drawn.clear();
}

// The window's buffer at its size, black.
bool Allocate(Window& w, int32_t width, int32_t height) {
    Release(w);
    w.width = width;
    w.height = height;
    w.pitch = width * 4;
    w.bytes = size_t(w.pitch) * size_t(height);
    if (w.bytes > size_t(INT32_MAX)) return false;
    int fd = memfd_create("pyxle-wayland", MFD_CLOEXEC);
    if (fd < 0) return false;
    bool sized = ftruncate(fd, off_t(w.bytes)) == 0;
    void* memory =
        sized ? mmap(nullptr, w.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (memory == MAP_FAILED) {
        close(fd);
        w.bytes = 0;
        return false;
    }
    w.memory = memory;
    w.pool = wl_shm_create_pool(gShm.shm, fd, int32_t(w.bytes));
    close(fd);
    if (w.pool)
        w.buffer =
            wl_shm_pool_create_buffer(w.pool, 0, width, height, w.pitch, WL_SHM_FORMAT_XRGB8888);
    w.fresh = true;
    return w.buffer != nullptr;
}

} // namespace

const SDL_PixelFormat* WaylandFormat() {
    if (!gFormat) gFormat = SDL_AllocFormat(SDL_PIXELFORMAT_XRGB8888);
    return gFormat;
}

bool WaylandCanvas(SDL_Window* window, Canvas* canvas) {
    wl_display* display = nullptr;
    wl_surface* surface = nullptr;
    if (!WaylandFormat() || !WaylandOf(window, &display, &surface) || !StartShm(display))
        return false;
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (width <= 0 || height <= 0) return false;
    Window& w = gWindows[window];
    w.surface = surface;
    if ((w.width != width || w.height != height || !w.buffer) && !Allocate(w, width, height)) {
        Release(w);
        return false;
    }
    canvas->pixels = static_cast<uint8_t*>(w.memory);
    canvas->width = w.width;
    canvas->height = w.height;
    canvas->pitch = w.pitch;
    return true;
}

void WaylandDrawn(SDL_Window* window, const SDL_Rect& r) {
    auto it = gWindows.find(window);
    if (it != gWindows.end() && it->second.buffer) it->second.drawn.push_back(r);
}

void WaylandCommit() {
    // The compositor's word that it let a buffer go, which changes nothing here, is taken off
    // the queue.
    if (gShm.queue) wl_display_dispatch_queue_pending(gShm.display, gShm.queue);
    bool sent = false;
    for (auto& [window, w] : gWindows) {
        if (w.drawn.empty() || !w.buffer) continue;
        std::vector<SDL_Rect> drawn = MergeRects(std::move(w.drawn));
        w.drawn.clear();
        wl_surface_attach(w.surface, w.buffer, 0, 0);
        // A buffer new to the surface is shown whole.
        if (w.fresh) drawn.assign(1, SDL_Rect{0, 0, w.width, w.height});
        w.fresh = false;
        bool bufferDamage = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(w.surface)) >=
                            WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
        for (const SDL_Rect& r : drawn) {
            if (bufferDamage)
                wl_surface_damage_buffer(w.surface, r.x, r.y, r.w, r.h);
            else
                wl_surface_damage(w.surface, r.x, r.y, r.w, r.h);
        }
        wl_surface_commit(w.surface);
        sent = true;
    }
    if (sent) {
        wl_display_flush(gShm.display);
        S().lastPump = 0;
    }
}

void WaylandForget(SDL_Window* window) {
    auto it = gWindows.find(window);
    if (it == gWindows.end()) return;
    // The window's surface goes after its buffers: nothing shows them any more.
    Release(it->second);
    gWindows.erase(it);
}

void WaylandEnd() {
    for (auto& [window, w] : gWindows) Release(w);
    gWindows.clear();
    if (gShm.shm) wl_shm_destroy(gShm.shm);
    if (gShm.registry) wl_registry_destroy(gShm.registry);
    if (gShm.display) wl_display_flush(gShm.display);
    if (gShm.queue) wl_event_queue_destroy(gShm.queue);
    gShm = Shm{};
    if (gFormat) SDL_FreeFormat(gFormat);
    gFormat = nullptr;
}

bool WaylandCover(const char* title, const SDL_Rect& r, Surface* surface) {
    SDL_Rect primary{0, 0, 0, 0};
    SDL_GetDisplayBounds(0, &primary);
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; i++) {
        SDL_Rect d{0, 0, 0, 0};
        if (SDL_GetDisplayBounds(i, &d) != 0 || d.w <= 0 || d.h <= 0) continue;
        // The output in the surface's pixels.
        SDL_Rect at{d.x - primary.x - r.x, d.y - primary.y - r.y, d.w, d.h};
        SDL_Rect whole{0, 0, r.w, r.h};
        if (!SDL_HasIntersection(&at, &whole)) continue;
        // Full screen on that output: SDL finds the output from a position centred on it.
        SDL_Window* window = SDL_CreateWindow(
            title, int(SDL_WINDOWPOS_CENTERED_DISPLAY(i)), int(SDL_WINDOWPOS_CENTERED_DISPLAY(i)),
            d.w, d.h, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP);
        if (!window) continue;
        if (!surface->window) {
            surface->window = window;
            surface->at = SDL_Point{at.x, at.y};
        } else {
            surface->more.push_back(Part{window, SDL_Point{at.x, at.y}});
        }
    }
    return surface->window != nullptr;
}

void WaylandKeepSize(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !OnWayland() || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) ||
        !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND ||
        !info.info.wl.xdg_toplevel)
        return;
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (width <= 0 || height <= 0) return;
    // xdg_toplevel's set_max_size and set_min_size, by their numbers in the protocol (SDL keeps
    // the protocol's code to itself); they take effect with the window's first frame.
    constexpr uint32_t kSetMaxSize = 7, kSetMinSize = 8;
    auto* toplevel = reinterpret_cast<wl_proxy*>(info.info.wl.xdg_toplevel);
    wl_proxy_marshal(toplevel, kSetMaxSize, width, height);
    wl_proxy_marshal(toplevel, kSetMinSize, width, height);
}

int WaylandDisplayFd(SDL_Window* window, void** display) {
    wl_display* d = nullptr;
    wl_surface* surface = nullptr;
    if (!WaylandOf(window, &d, &surface)) return -1;
    *display = d;
    return wl_display_get_fd(d);
}

bool WaylandHasSent(void* display) {
    auto* d = static_cast<wl_display*>(display);
    // Events read already and not yet handled make the read refused.
    if (wl_display_prepare_read(d) != 0) return true;
    wl_display_cancel_read(d);
    pollfd p{wl_display_get_fd(d), POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

void WaylandFlush(void* display) {
    wl_display_flush(static_cast<wl_display*>(display));
}

#else

const SDL_PixelFormat* WaylandFormat() {
    return nullptr;
}
bool WaylandCanvas(SDL_Window*, Canvas*) {
    return false;
}
void WaylandDrawn(SDL_Window*, const SDL_Rect&) {}
void WaylandCommit() {}
void WaylandForget(SDL_Window*) {}
void WaylandEnd() {}
bool WaylandCover(const char*, const SDL_Rect&, Surface*) {
    return false;
}
void WaylandKeepSize(SDL_Window*) {}
int WaylandDisplayFd(SDL_Window*, void**) {
    return -1;
}
bool WaylandHasSent(void*) {
    return false;
}
void WaylandFlush(void*) {}

#endif

} // namespace pyxle::platform::sdl
