// Pixels put on X11 windows straight from shared memory of our own. SDL's window surface spans
// the whole window, so each row of a shown rectangle lies in a page of its own and costs a
// page walk after every idle wait; here each rectangle is converted into a small staging
// segment, its rows packed as wide as the rectangle, and put on the window from there. The
// segment is used as a ring: the display is waited for only when the ring comes round, since
// the pixels of a put may be written over once the display has handled it.
#include <algorithm>
#include <map>
#include <vector>

#include "platform/sdl/sdl_x11.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

namespace pyxle::platform::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// Several frames of the saver at its fullest, and a row of the widest window many times over.
constexpr size_t kStagingBytes = size_t(4) << 20;
constexpr size_t kPieceAlign = 64; // pieces begin on lines of the caches

struct Target {
    bool direct = false;
    ::Window window = 0;
    GC gc = nullptr;
    int depth = 0;
    SDL_PixelFormat* format = nullptr;
};

// A converted rectangle waiting to be put on its window.
struct Piece {
    uint32_t surface;
    SDL_Rect at;
    size_t offset;
};

struct Staging {
    enum { Untried, Up, Refused } state = Untried;
    Display* display = nullptr;
    XShmSegmentInfo segment{};
    size_t used = 0;
    std::vector<Piece> pending;
};

Staging gStaging;
std::map<uint32_t, Target> gTargets;
bool gAttachFailed = false;

int NoteAttachFailed(Display*, XErrorEvent*) {
    gAttachFailed = true;
    return 0;
}

// The segment, attached by the display; refused where the display shares no memory with us
// (another machine, another namespace), which only a round trip tells.
bool StartStaging(Display* display) {
    Staging& g = gStaging;
    if (g.state != Staging::Untried) return g.state == Staging::Up && g.display == display;
    g.state = Staging::Refused;
    if (!XShmQueryExtension(display)) return false;
    XShmSegmentInfo& seg = g.segment;
    seg.shmid = shmget(IPC_PRIVATE, kStagingBytes, IPC_CREAT | 0600);
    if (seg.shmid < 0) return false;
    void* at = shmat(seg.shmid, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1)) {
        shmctl(seg.shmid, IPC_RMID, nullptr);
        return false;
    }
    seg.shmaddr = static_cast<char*>(at);
    seg.readOnly = True;
    XSync(display, False);
    gAttachFailed = false;
    XErrorHandler previous = XSetErrorHandler(NoteAttachFailed);
    Status attached = XShmAttach(display, &seg);
    XSync(display, False);
    XSetErrorHandler(previous);
    // Gone once both sides have let it go, however the process ends.
    shmctl(seg.shmid, IPC_RMID, nullptr);
    S().lastPump = 0;
    if (!attached || gAttachFailed) {
        shmdt(seg.shmaddr);
        seg = XShmSegmentInfo{};
        return false;
    }
    g.display = display;
    g.state = Staging::Up;
    return true;
}

// 32 bits a pixel, for the depth of a window's visual.
bool ThirtyTwoBits(Display* display, int depth) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool found = false;
    for (int i = 0; i < count; i++)
        if (formats[i].depth == depth) found = formats[i].bits_per_pixel == 32;
    if (formats) XFree(formats);
    return found;
}

// Whether a window takes our pieces: a visual of red, green and blue masks (true colour, or
// direct colour, which SDL picks where there is one and gives colour maps that change
// nothing) of 32-bit pixels in this machine's byte order, on a display that attached the
// staging segment.
void Examine(const Surface& s, Target* t) {
    Display* display = nullptr;
    ::Window window = 0;
    XWindowAttributes a{};
    if (!X11Of(s.window, &display, &window) || !XGetWindowAttributes(display, window, &a) ||
        !a.visual)
        return;
    int native = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
    bool masks = a.visual->c_class == TrueColor || a.visual->c_class == DirectColor;
    if (!masks || ImageByteOrder(display) != native || !ThirtyTwoBits(display, a.depth)) return;
    uint32_t format =
        SDL_MasksToPixelFormatEnum(32, uint32_t(a.visual->red_mask), uint32_t(a.visual->green_mask),
                                   uint32_t(a.visual->blue_mask), 0);
    if (format == SDL_PIXELFORMAT_UNKNOWN || !StartStaging(display)) return;
    t->format = SDL_AllocFormat(format);
    t->gc = t->format ? XCreateGC(display, window, 0, nullptr) : nullptr;
    if (!t->gc) {
        if (t->format) SDL_FreeFormat(t->format);
        t->format = nullptr;
        return;
    }
    t->window = window;
    t->depth = a.depth;
    t->direct = true;
}

void Release(Target& t) {
    if (t.gc && gStaging.display) XFreeGC(gStaging.display, t.gc);
    if (t.format) SDL_FreeFormat(t.format);
    t = Target{};
}

// Every waiting piece goes to the display, in the order converted.
void SendPending() {
    Staging& g = gStaging;
    for (const Piece& p : g.pending) {
        auto it = gTargets.find(p.surface);
        if (it == gTargets.end() || !it->second.direct) continue;
        const Target& t = it->second;
        // The rectangle as an image of its own in the segment, rows as wide as it is.
        XImage image{};
        image.width = p.at.w;
        image.height = p.at.h;
        image.format = ZPixmap;
        image.data = g.segment.shmaddr + p.offset;
        image.byte_order = ImageByteOrder(g.display);
        image.bitmap_unit = 32;
        image.bitmap_bit_order = image.byte_order;
        image.bitmap_pad = 32;
        image.depth = t.depth;
        image.bytes_per_line = p.at.w * 4;
        image.bits_per_pixel = 32;
        image.obdata = reinterpret_cast<char*>(&g.segment);
        XShmPutImage(g.display, t.window, t.gc, &image, 0, 0, p.at.x, p.at.y, unsigned(p.at.w),
                     unsigned(p.at.h), False);
    }
    g.pending.clear();
}

} // namespace

const SDL_PixelFormat* DirectFormat(uint32_t surface) {
    auto found = gTargets.find(surface);
    if (found == gTargets.end()) {
        auto it = S().surfaces.find(surface);
        if (it == S().surfaces.end()) return nullptr;
        found = gTargets.emplace(surface, Target{}).first;
        Examine(it->second, &found->second);
    }
    return found->second.direct ? found->second.format : nullptr;
}

uint8_t* DirectRows(uint32_t surface, const SDL_Rect& r, int32_t* rows) {
    Staging& g = gStaging;
    if (!DirectFormat(surface) || r.w <= 0 || r.h <= 0) return nullptr;
    size_t pitch = size_t(r.w) * 4;
    if (pitch > kStagingBytes) return nullptr;
    size_t fit = (kStagingBytes - g.used) / pitch;
    if (fit == 0) {
        // Round the ring: what waits is sent, and the display has handled all put before
        // once it answers.
        SendPending();
        XSync(g.display, False);
        g.used = 0;
        fit = kStagingBytes / pitch;
    }
    *rows = int32_t(std::min<size_t>(fit, size_t(r.h)));
    size_t offset = g.used;
    g.used = std::min(kStagingBytes, (offset + pitch * size_t(*rows) + kPieceAlign - 1) /
                                         kPieceAlign * kPieceAlign);
    g.pending.push_back(Piece{surface, SDL_Rect{r.x, r.y, r.w, *rows}, offset});
    return reinterpret_cast<uint8_t*>(g.segment.shmaddr) + offset;
}

void PutDirect() {
    if (gStaging.pending.empty()) return;
    SendPending();
    // Input that a blocked write reads on the way waits in the display library's queue, where
    // the next look for events finds it.
    XFlush(gStaging.display);
}

void ForgetDirect(uint32_t surface) {
    auto it = gTargets.find(surface);
    if (it == gTargets.end()) return;
    Staging& g = gStaging;
    std::erase_if(g.pending, [surface](const Piece& p) { return p.surface == surface; });
    // Failed puts on a window that went before it (a foreign one) are answered while it is
    // still known as such.
    if (it->second.direct) {
        XSync(g.display, False);
        S().lastPump = 0;
    }
    Release(it->second);
    gTargets.erase(it);
}

void EndDirect() {
    Staging& g = gStaging;
    g.pending.clear();
    for (auto& [id, t] : gTargets) Release(t);
    gTargets.clear();
    if (g.state == Staging::Up) {
        XShmDetach(g.display, &g.segment);
        XSync(g.display, False);
        shmdt(g.segment.shmaddr);
    }
    g = Staging{};
}

#else

const SDL_PixelFormat* DirectFormat(uint32_t) {
    return nullptr;
}
uint8_t* DirectRows(uint32_t, const SDL_Rect&, int32_t*) {
    return nullptr;
}
void PutDirect() {}
void ForgetDirect(uint32_t) {}
void EndDirect() {}

#endif

} // namespace pyxle::platform::sdl
