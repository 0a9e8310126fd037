// Message boxes as SDL's modal boxes, over the owner's window; where SDL cannot show one (on
// Wayland it needs zenity), the text goes to standard error instead.
#include "platform/sdl/sdl.h"
#include "platform/user.h"

#include <cstdio>
#include <iterator>
#include <string>

namespace pyxle::platform::sdl {
namespace {

// Shows a modal box described by Windows-style type bits and returns the id of the button chosen.
// Separate hex digits of the type select the button set, the icon and the default button, which
// are turned into SDL's records. The result is 0 when video is not up or SDL cannot show the box.
constexpr uint32_t kButtonsMask = 0x0F;
constexpr uint32_t kIconMask = 0xF0;
constexpr uint32_t kDefaultMask = 0xF00;
constexpr int kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5;

struct Choice {
    int id;
    const char* text;
};

struct Kind {
    int count;
    Choice choices[3]; // left to right
    int closeChoice;   // what closing the box answers
    bool escapeCloses; // Escape answers it too (boxes that offer no way out have none)
};

const Kind& KindOf(uint32_t type) {
    static const Kind kOk{1, {{IDOK, "OK"}}, 0, true};
    // Indexed by the lowest hex digit of the type, so the order of the entries matters.
    static const Kind kKinds[] = {
        kOk,
        {2, {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}, 1, true},
        {3, {{kIdAbort, "Abort"}, {kIdRetry, "Retry"}, {kIdIgnore, "Ignore"}}, 0, false},
        {3, {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}, 2, true},
        {2, {{IDYES, "Yes"}, {IDNO, "No"}}, 1, false},
        {2, {{kIdRetry, "Retry"}, {IDCANCEL, "Cancel"}}, 1, true},
    };
    uint32_t buttons = type & kButtonsMask;
    // A digit past the table, such as 7, gets the plain OK box.
    return buttons < std::size(kKinds) ? kKinds[buttons] : kOk;
}

uint32_t FlagsOf(uint32_t type) {
    switch (type & kIconMask) {
    case MB_ICONHAND:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONEXCLAMATION:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

} // namespace

int MessageBox(uint32_t ownerSurface, const char* text, const char* caption, uint32_t type) {
    if (!S().videoUp) return 0;
    UpdateShown();
    const Kind& kind = KindOf(type);
    int defaultButton = int((type & kDefaultMask) >> 8);
    if (defaultButton >= kind.count) defaultButton = 0;

    SDL_MessageBoxButtonData buttons[3];
    for (int i = 0; i < kind.count; i++) {
        uint32_t flags = 0;
        if (i == defaultButton) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (kind.escapeCloses && i == kind.closeChoice)
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons[i] = SDL_MessageBoxButtonData{flags, kind.choices[i].id, kind.choices[i].text};
    }
    std::string title = Utf8FromLatin1(caption);
    std::string message = Utf8FromLatin1(text);
    SDL_MessageBoxData data{};
    data.flags = FlagsOf(type);
    data.window = WindowOf(ownerSurface);
    data.title = title.c_str();
    data.message = message.c_str();
    data.numbuttons = kind.count;
    data.buttons = buttons;
    int answer = 0;
    S().lastPump = 0;
    // A box that a signal comes before or ends answers as a closed one.
    const int closed = kind.choices[kind.closeChoice].id;
    if (!StartBox()) return closed;
    int shown = SDL_ShowMessageBox(&data, &answer);
    if (EndBox()) return closed;
    if (shown != 0) {
        std::fprintf(stderr, "pyxle: %s: %s\n", title.c_str(), message.c_str());
        return 0;
    }
    return answer < 0 ? closed : answer;
}

} // namespace pyxle::platform::sdl
