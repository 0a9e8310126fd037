// Drawing of dialogs, controls and menus into a window's 8-bit pixels, in the static colours
// of the system palette and the classic three-dimensional style.
#pragma once

#include "platform/user/draw_target.h"
#include "platform/windef.h"

#include <cstdint>
#include <string>

namespace pyxle::platform::user::paint {

constexpr uint8_t kBlack = 0;
constexpr uint8_t kNavy = 4;
constexpr uint8_t kFace = 7;
constexpr uint8_t kShadow = 248;
constexpr uint8_t kWhite = 255;

// A window's pixels in its own client coordinates, clipped to where it shows.
class Canvas {
public:
    explicit Canvas(HWND hwnd);
    // Shows what was drawn.
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool Ok() const { return ok_; }
    void Fill(const RECT& r, uint8_t color);
    void Pixel(int32_t x, int32_t y, uint8_t color);
    // One-pixel frame: top and left in `topLeft`, bottom and right in `bottomRight`.
    void Frame(const RECT& r, uint8_t topLeft, uint8_t bottomRight);
    void Raised(const RECT& r); // a button's edge, two pixels
    void Sunken(const RECT& r); // an edit's edge, two pixels
    void Etched(const RECT& r); // a groove, two pixels
    void Dotted(const RECT& r); // the focus rectangle
    void Text(int32_t x, int32_t y, const char* text, size_t length, uint8_t color);
    // The text within `r`: aligned left, centred or right (0, 1, 2), wrapped at blanks onto as
    // many lines as fit when `wrap`; '&' marks the next letter as the mnemonic (underlined).
    void TextIn(const RECT& r, const std::string& text, int align, bool wrap, uint8_t color,
                bool vcenter = false);

private:
    DrawTarget t_{};
    bool ok_ = false;
    RECT drawn_{0, 0, 0, 0};
    void Note(const RECT& surfaceRect);
};

// The text without its '&' marks, and the index of the mnemonic letter in it (-1 if none).
std::string StripMnemonic(const std::string& text, int* mnemonic);

} // namespace pyxle::platform::user::paint
