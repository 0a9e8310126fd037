// Palette layout and the ramps' colours.
#include "tools/art/ArtPalette.h"

#include <algorithm>
#include <cmath>

namespace art {

namespace {

// Builds the 256-entry palette once and turns a ramp and a brightness into an index in it. Both
// Build and Shade read kRamps, so the colours stored and the indices handed out stay in step as
// long as that table is the single place a ramp is laid out. Blend fills the entries between a
// ramp's key colours.
struct Key {
    double at;
    flc::Rgb colour;
};
struct RampLayout {
    // The ranges must not overlap or reach 245: the last ramp ends at 200 + 45 - 1 = 244.
    int first, count;
    // Sorted by rising `at` from 0 to 1; equal neighbours would make Blend divide by zero.
    Key keys[6];
};

// Entries 10 .. 244, split between the four ramps.
constexpr RampLayout kRamps[] = {
    {10,
     80,
     {{0, {6, 3, 0}},
      {.25, {70, 30, 4}},
      {.5, {170, 95, 15}},
      {.72, {235, 170, 40}},
      {.88, {255, 222, 112}},
      {1, {255, 250, 226}}}},
    {90,
     60,
     {{0, {0, 5, 9}},
      {.3, {8, 58, 82}},
      {.6, {28, 138, 162}},
      {.8, {100, 208, 218}},
      {.92, {170, 240, 238}},
      {1, {228, 255, 252}}}},
    {150,
     50,
     {{0, {5, 2, 11}},
      {.3, {52, 30, 98}},
      {.6, {122, 86, 192}},
      {.8, {178, 148, 236}},
      {.92, {214, 196, 250}},
      {1, {246, 238, 255}}}},
    {200,
     45,
     {{0, {6, 8, 12}},
      {.3, {58, 70, 98}},
      {.6, {138, 158, 192}},
      {.8, {198, 214, 236}},
      {.92, {230, 238, 250}},
      {1, {252, 254, 255}}}},
};

constexpr flc::Rgb kStatic[20] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// A dark blue-grey that no ramp reaches.
constexpr flc::Rgb kBackgroundColour = {18, 22, 38};

flc::Rgb Blend(const Key* keys, double t) {
    int i = 0;
    while (i < 4 && t > keys[i + 1].at) i++;
    // For Gold at t = 0.5 the search stops at i = 1, so u = 0.25 / 0.25 = 1 and the result is
    // exactly the third key's colour.
    double u = (t - keys[i].at) / (keys[i + 1].at - keys[i].at);
    u = std::clamp(u, 0.0, 1.0);
    auto mix = [&](uint8_t a, uint8_t b) { return uint8_t(std::lround(a + (b - a) * u)); };
    const flc::Rgb &a = keys[i].colour, &b = keys[i + 1].colour;
    return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

flc::Palette Build() {
    flc::Palette p{};
    for (int i = 0; i < 10; i++) p[i] = kStatic[i];
    for (int i = 0; i < 10; i++) p[246 + i] = kStatic[10 + i];
    for (const RampLayout& r : kRamps)
        for (int i = 0; i < r.count; i++) p[r.first + i] = Blend(r.keys, double(i) / (r.count - 1));
    p[kBackground] = kBackgroundColour;
    return p;
}

} // namespace

const flc::Palette& Palette() {
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference.
    static const flc::Palette palette = Build();
    return palette;
}

uint8_t Shade(Ramp ramp, double brightness) {
    // The enumerator is the table index, so kRamps must keep the order of Ramp.
    const RampLayout& r = kRamps[int(ramp)];
    // NaN and both infinities give the darkest entry; clamp alone would let NaN through to lround.
    double t = std::isfinite(brightness) ? std::clamp(brightness, 0.0, 1.0) : 0.0;
    // Teal at 0.5 gives 90 + lround(29.5) = 120.
    return uint8_t(r.first + std::lround(t * (r.count - 1)));
}

} // namespace art
