// SDL keys as virtual-key codes.
#include "platform/sdl/sdl.h"
#include "platform/user.h"

namespace pyxle::platform::sdl {
namespace {

// Turns an SDL key into a Windows virtual-key code, first by what the layout gives the key, then
// by its place on the keyboard. Runs that follow the same order in both numberings are mapped by
// offset and the rest looked up in a table. A result of 0 means that neither way found a code.
constexpr uint32_t kF13 = 0x7C; // F13 to F24 follow F12

struct KeyPair {
    SDL_Keycode sdl;
    uint32_t vk;
};

// Left and right Shift, Ctrl and Alt share one code, as do the two Enter keys, so callers cannot
// tell them apart from the result; the two GUI keys stay distinct.
const KeyPair kKeys[] = {
    {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_SPACE, VK_SPACE},
    {SDLK_TAB, VK_TAB},
    {SDLK_BACKSPACE, VK_BACK},
    {SDLK_LSHIFT, VK_SHIFT},
    {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},
    {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},
    {SDLK_LGUI, VK_LWIN},
    {SDLK_RGUI, VK_RWIN},
    {SDLK_APPLICATION, VK_APPS},
    {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDLK_SCROLLLOCK, VK_SCROLL},
    {SDLK_PAUSE, VK_PAUSE},
    {SDLK_PRINTSCREEN, VK_SNAPSHOT},
    {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},
    {SDLK_HOME, VK_HOME},
    {SDLK_END, VK_END},
    {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_LEFT, VK_LEFT},
    {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},
    {SDLK_HELP, VK_HELP},
    {SDLK_CLEAR, VK_CLEAR},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY},
    {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_PERIOD, VK_DECIMAL},
    {SDLK_KP_DIVIDE, VK_DIVIDE},
    {SDLK_SEMICOLON, VK_OEM_1},
    {SDLK_EQUALS, VK_OEM_PLUS},
    {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS},
    {SDLK_PERIOD, VK_OEM_PERIOD},
    {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3},
    {SDLK_LEFTBRACKET, VK_OEM_4},
    {SDLK_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, VK_OEM_6},
    {SDLK_QUOTE, VK_OEM_7},
};

uint32_t OfKeycode(SDL_Keycode k) {
    // SDL names letter keys by their lower-case character, with or without Shift; 'q' gives 'Q',
    // 0x51.
    if (k >= SDLK_a && k <= SDLK_z) return uint32_t('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return uint32_t('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + uint32_t(k - SDLK_F1);
    // SDL numbers F13 to F24 apart from F1 to F12, hence a base of their own: F15 gives 0x7C + 2 =
    // 0x7E.
    if (k >= SDLK_F13 && k <= SDLK_F24) return kF13 + uint32_t(k - SDLK_F13);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD1 + uint32_t(k - SDLK_KP_1);
    // SDL puts keypad 0 after 9, while the virtual keys put it before 1, so the offset above
    // cannot cover it.
    if (k == SDLK_KP_0) return VK_NUMPAD0;
    for (const KeyPair& p : kKeys)
        if (p.sdl == k) return p.vk;
    return 0;
}

// Where the layout gives a key no code of its own (a letter outside A to Z, say), the key's
// place on the keyboard names it.
uint32_t OfScancode(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return uint32_t('A' + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return uint32_t('1' + (s - SDL_SCANCODE_1));
    if (s == SDL_SCANCODE_0) return '0';
    return 0;
}

} // namespace

uint32_t VirtualKeyOf(const SDL_Keysym& key) {
    uint32_t vk = OfKeycode(key.sym);
    // The layout wins where it has an answer, so a key that types A gives 'A' wherever it sits.
    return vk ? vk : OfScancode(key.scancode);
}

} // namespace pyxle::platform::sdl
