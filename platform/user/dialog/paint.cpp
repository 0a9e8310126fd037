// Drawing into window pixels for dialogs, controls and menus.
#include "platform/user/dialog/paint.h"

#include "platform/user/dialog/font.h"
#include "platform/user/user_private.h"

#include <algorithm>
#include <vector>

namespace pyxle::platform::user::paint {
namespace {

// Draws shapes and text, given in a window's client coordinates, onto the surface behind it. Fill
// and Text add the window's origin and clip; frames, edges and dots are built from Fill. The areas
// touched grow one bounding rectangle, which the Canvas destructor reports once, so a Canvas has
// to go out of scope for its drawing to be announced. Clip turns an empty overlap into an all-zero
// rectangle, which Note skips.
RECT Clip(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) r = RECT{0, 0, 0, 0};
    return r;
}

} // namespace

std::string StripMnemonic(const std::string& text, int* mnemonic) {
    std::string out;
    if (mnemonic) *mnemonic = -1;
    for (size_t i = 0; i < text.size(); i++) {
        // "S&ave && E&xit" becomes "Save & Exit" with mnemonic 1: the index counts stripped
        // characters, the first mark wins, a doubled '&' stands for itself and a lone one at the
        // end stays.
        if (text[i] == '&' && i + 1 < text.size()) {
            i++;
            if (text[i] != '&' && mnemonic && *mnemonic < 0) *mnemonic = int(out.size());
        }
        out += text[i];
    }
    return out;
}

Canvas::Canvas(HWND hwnd) {
    ok_ = GetWindowDrawTarget(hwnd, &t_) && t_.clip.right > t_.clip.left;
}

Canvas::~Canvas() {
    if (ok_ && drawn_.right > drawn_.left) SurfacePixelsChanged(t_.topLevel, drawn_);
}

void Canvas::Note(const RECT& r) {
    // An empty rectangle would otherwise stretch the area to the surface's corner, since Clip
    // returns zeros for it.
    if (r.right <= r.left) return;
    if (drawn_.right <= drawn_.left) {
        drawn_ = r;
        return;
    }
    drawn_ = RECT{std::min(drawn_.left, r.left), std::min(drawn_.top, r.top),
                  std::max(drawn_.right, r.right), std::max(drawn_.bottom, r.bottom)};
}

void Canvas::Fill(const RECT& r, uint8_t color) {
    if (!ok_) return;
    RECT s = Clip(
        RECT{r.left + t_.originX, r.top + t_.originY, r.right + t_.originX, r.bottom + t_.originY},
        t_.clip);
    for (int32_t y = s.top; y < s.bottom; y++)
        std::fill_n(t_.pixels + size_t(y) * size_t(t_.pitch) + size_t(s.left), s.right - s.left,
                    color);
    Note(s);
}

void Canvas::Pixel(int32_t x, int32_t y, uint8_t color) {
    Fill(RECT{x, y, x + 1, y + 1}, color);
}

void Canvas::Frame(const RECT& r, uint8_t topLeft, uint8_t bottomRight) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    Fill(RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
    Fill(RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
    // Drawn last, so the top-right and bottom-left corners take this colour.
    Fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    Fill(RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

void Canvas::Raised(const RECT& r) {
    Frame(r, kWhite, kBlack);
    // In a rectangle two pixels wide or high the inner frame is empty, and Frame skips it.
    Frame(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kFace, kShadow);
}

void Canvas::Sunken(const RECT& r) {
    Frame(r, kShadow, kWhite);
    Frame(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kBlack, kFace);
}

void Canvas::Etched(const RECT& r) {
    // White first, one pixel down and right; the shadow frame then covers it where the two cross.
    Frame(RECT{r.left + 1, r.top + 1, r.right, r.bottom}, kWhite, kWhite);
    Frame(RECT{r.left, r.top, r.right - 1, r.bottom - 1}, kShadow, kShadow);
}

void Canvas::Dotted(const RECT& r) {
    for (int32_t x = r.left; x < r.right; x += 2) {
        Pixel(x, r.top, kBlack);
        Pixel(x, r.bottom - 1, kBlack);
    }
    for (int32_t y = r.top; y < r.bottom; y += 2) {
        Pixel(r.left, y, kBlack);
        Pixel(r.right - 1, y, kBlack);
    }
}

void Canvas::Text(int32_t x, int32_t y, const char* text, size_t length, uint8_t color) {
    if (!ok_ || length == 0) return;
    int32_t sx = x + t_.originX, sy = y + t_.originY;
    font::DrawText(t_.pixels, t_.pitch, t_.clip, sx, sy, text, length, color);
    Note(Clip(RECT{sx, sy, sx + font::TextWidth(text, length), sy + font::DialogMetrics().height},
              t_.clip));
}

void Canvas::TextIn(const RECT& r, const std::string& text, int align, bool wrap, uint8_t color,
                    bool vcenter) {
    int mnemonic = -1;
    std::string plain = StripMnemonic(text, &mnemonic);
    const int32_t lineHeight = font::DialogMetrics().height;
    const int32_t width = r.right - r.left;
    // Lines as [start, end) of `plain`: broken at '\n', and at blanks where too wide.
    std::vector<std::pair<size_t, size_t>> lines;
    size_t start = 0;
    // The <= gives empty text one empty line, and adds one after a line break at the end; both
    // count for the centring.
    while (start <= plain.size()) {
        size_t paragraph = plain.find('\n', start);
        if (paragraph == std::string::npos) paragraph = plain.size();
        size_t end = paragraph;
        if (wrap && font::TextWidth(plain.data() + start, end - start) > width) {
            size_t fit = start;
            // Finds the last blank that fits. With room for "one two", "one two three" breaks at 7
            // and goes on at 8. A first word that is too wide is still taken whole and runs over
            // the edge.
            for (size_t i = start; i <= paragraph; i++) {
                if (i == paragraph || plain[i] == ' ') {
                    if (font::TextWidth(plain.data() + start, i - start) > width && fit > start)
                        break;
                    fit = i;
                }
            }
            end = fit > start ? fit : paragraph;
        }
        lines.emplace_back(start, end);
        if (end >= plain.size()) break;
        start = end + 1;
    }
    int32_t y = r.top;
    // Lines are not cut to r, only to the window's clip. One 13-pixel line in a height of 19
    // starts 3 down; too many lines start above r.
    if (vcenter) y += (r.bottom - r.top - lineHeight * int32_t(lines.size())) / 2;
    for (auto [from, to] : lines) {
        int32_t w = font::TextWidth(plain.data() + from, to - from);
        int32_t x = align == 1 ? r.left + (width - w) / 2 : align == 2 ? r.right - w : r.left;
        Text(x, y, plain.data() + from, to - from, color);
        if (mnemonic >= int(from) && mnemonic < int(to)) {
            int32_t ux = x + font::TextWidth(plain.data() + from, size_t(mnemonic) - from);
            int32_t uw = font::TextWidth(plain.data() + mnemonic, 1);
            // The underline fills the last row but one of the line, as wide as its letter.
            Fill(RECT{ux, y + lineHeight - 2, ux + uw, y + lineHeight - 1}, color);
        }
        y += lineHeight;
    }
}

} // namespace pyxle::platform::user::paint
