// SDL events as backend events: input, closing, quitting, exposure.
#include "platform/sdl/sdl.h"
#include "platform/utf8.h"

#include <algorithm>
#include <string.h>

namespace pyxle::platform::sdl {
namespace {

// The next pending event, wiped where it lay: typed characters may be a password's.
bool TakePending(BackendEvent* out) {
    std::deque<BackendEvent>& pending = S().pending;
    if (pending.empty()) return false;
    *out = pending.front();
    explicit_bzero(&pending.front(), sizeof pending.front());
    pending.pop_front();
    return true;
}

// In the pixels of the surface that the window shows.
bool Mouse(BackendEvent::Kind kind, uint32_t window, int32_t x, int32_t y, BackendEvent* out) {
    SDL_Point at{0, 0};
    out->kind = kind;
    out->surface = SurfaceOfWindow(window, &at);
    out->x = x + at.x;
    out->y = y + at.y;
    return true;
}

bool WindowEvent(const SDL_WindowEvent& e, BackendEvent* out) {
    out->surface = SurfaceOfWindow(e.windowID, nullptr);
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        out->kind = BackendEvent::CloseWindow;
        return true;
    case SDL_WINDOWEVENT_MOVED:
        out->kind = BackendEvent::Moved;
        out->x = e.data1;
        out->y = e.data2;
        return true;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The window surface is made anew on the next show; all of it is shown again.
        out->kind = BackendEvent::Expose;
        return true;
    default:
        return false;
    }
}

} // namespace

void CharsOfText(const char* utf8, uint32_t surface, std::deque<BackendEvent>* out) {
    if (!utf8) return;
    BackendEvent e;
    e.kind = BackendEvent::Char;
    e.surface = surface;
    for (const char* p = utf8; *p;)
        if (DecodeUtf8(p, &e.key) && e.key >= 0x80) out->push_back(e);
    explicit_bzero(&e.key, sizeof e.key);
}

bool ToBackendEvent(const SDL_Event& in, BackendEvent* out) {
    *out = BackendEvent{};
    switch (in.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (!in.key.repeat)
            S().keysDown = std::max(S().keysDown + (in.type == SDL_KEYDOWN ? 1 : -1), 0);
        out->key = VirtualKeyOf(in.key.keysym);
        if (!out->key) return false;
        out->kind = in.type == SDL_KEYDOWN ? BackendEvent::KeyDown : BackendEvent::KeyUp;
        out->surface = SurfaceOfWindow(in.key.windowID, nullptr);
        return true;
    case SDL_TEXTINPUT:
        // An input method may commit several characters at once: the first now, the rest
        // at the next looks.
        CharsOfText(in.text.text, SurfaceOfWindow(in.text.windowID, nullptr), &S().pending);
        return TakePending(out);
    case SDL_MOUSEMOTION:
        return Mouse(BackendEvent::MouseMove, in.motion.windowID, in.motion.x, in.motion.y, out);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // SDL counts left, middle, right from 1; backend events left, right, middle from 0.
        uint8_t b = in.button.button;
        if (b == SDL_BUTTON_LEFT)
            out->button = 0;
        else if (b == SDL_BUTTON_RIGHT)
            out->button = 1;
        else if (b == SDL_BUTTON_MIDDLE)
            out->button = 2;
        else
            return false;
        return Mouse(in.type == SDL_MOUSEBUTTONDOWN ? BackendEvent::ButtonDown
                                                    : BackendEvent::ButtonUp,
                     in.button.windowID, in.button.x, in.button.y, out);
    }
    case SDL_WINDOWEVENT:
        return WindowEvent(in.window, out);
    case SDL_QUIT:
        out->kind = BackendEvent::Quit;
        return true;
    default:
        return false;
    }
}

bool WaitEvent(BackendEvent* event, uint32_t timeoutMs) {
    if (!event || !S().videoUp) return false;
    if (TakePending(event)) return true;
    UpdateShown(); // what was drawn since the last look goes on screen before any wait
    // The foreign window that a preview draws in has gone with its owner: the program ends.
    if (TakeAdoptedGone()) {
        *event = BackendEvent{};
        event->kind = BackendEvent::Quit;
        return true;
    }
    uint32_t start = SDL_GetTicks();
    SDL_Event e;
    // Events that mean nothing here are passed over without giving up the rest of the wait.
    for (;;) {
        uint32_t spent = SDL_GetTicks() - start;
        if (TakeWaiting(&e)) {
            if (ToBackendEvent(e, event)) return true;
            continue;
        }
        if (spent >= timeoutMs) return false;
        if (WaitForEvent(&e, timeoutMs - spent) && ToBackendEvent(e, event)) return true;
    }
}

} // namespace pyxle::platform::sdl
