// SDL events as backend events: input, closing, quitting, exposure.
#include "platform/sdl/sdl.h"

#include <algorithm>
#include <string>

namespace pyxle::platform::sdl {
namespace {

// Characters typed that a key press cannot make: TranslateMessage makes the ASCII ones from the
// key itself, so they are not sent twice. Each SDL text event carries one character here; the
// rest of a longer text (a rare input-method burst) is dropped.
bool CharOfText(const char* text, BackendEvent* out) {
    std::string latin1 = Latin1FromUtf8(text);
    for (char c : latin1) {
        if (static_cast<unsigned char>(c) < 0x80) continue;
        out->kind = BackendEvent::Char;
        out->key = static_cast<unsigned char>(c);
        return true;
    }
    return false;
}

bool Mouse(BackendEvent::Kind kind, uint32_t window, int32_t x, int32_t y, BackendEvent* out) {
    out->kind = kind;
    out->surface = window;
    out->x = x;
    out->y = y;
    return true;
}

bool WindowEvent(const SDL_WindowEvent& e, BackendEvent* out) {
    out->surface = e.windowID;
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

bool ToBackendEvent(const SDL_Event& in, BackendEvent* out) {
    *out = BackendEvent{};
    switch (in.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out->key = VirtualKeyOf(in.key.keysym);
        if (!out->key) return false;
        out->kind = in.type == SDL_KEYDOWN ? BackendEvent::KeyDown : BackendEvent::KeyUp;
        out->surface = in.key.windowID;
        return true;
    case SDL_TEXTINPUT:
        out->surface = in.text.windowID;
        return CharOfText(in.text.text, out);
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
