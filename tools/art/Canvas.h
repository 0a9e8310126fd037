// Pictures drawn by sampling a figure: 4 x 4 samples a pixel, averaged into a ramp's shade
// (what a sample misses counts as black, the screen the sprites drift over).
#pragma once

#include "tools/art/ArtPalette.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace art {

struct Sample {
    bool hit = false;
    Ramp ramp = Ramp::Gold;
    double brightness = 0; // 0 .. 1, the ramp's range
};

// A size x size picture, top row first; `figure`(x, y) answers the sample at picture
// coordinates x, y (pixel (i, j) covers [i, i + 1) x [j, j + 1)).
template <typename Figure> std::vector<uint8_t> Draw(int size, Figure figure) {
    constexpr int kGrid = 4;
    std::vector<uint8_t> pixels(size_t(size) * size, kBackground);
    for (int j = 0; j < size; j++) {
        for (int i = 0; i < size; i++) {
            int votes[4] = {};
            double sum = 0;
            for (int v = 0; v < kGrid; v++) {
                for (int u = 0; u < kGrid; u++) {
                    Sample s = figure(i + (u + 0.5) / kGrid, j + (v + 0.5) / kGrid);
                    if (!s.hit) continue;
                    votes[int(s.ramp)]++;
                    sum += s.brightness;
                }
            }
            int best = 0;
            for (int r = 1; r < 4; r++)
                if (votes[r] > votes[best]) best = r;
            if (votes[best] == 0) continue;
            pixels[size_t(j) * size + i] = Shade(Ramp(best), sum / (kGrid * kGrid));
        }
    }
    return pixels;
}

// ---- Small vector algebra for the figures
struct Vec {
    double x, y, z;
    Vec operator+(Vec o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec operator-(Vec o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec operator*(double k) const { return {x * k, y * k, z * k}; }
};
inline double Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec Cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec Normalized(Vec a) {
    return a * (1 / std::sqrt(Dot(a, a)));
}
// Rotations by `angle` radians about the x, y and z axes.
inline Vec TurnX(Vec a, double angle) {
    double c = std::cos(angle), s = std::sin(angle);
    return {a.x, a.y * c - a.z * s, a.y * s + a.z * c};
}
inline Vec TurnY(Vec a, double angle) {
    double c = std::cos(angle), s = std::sin(angle);
    return {a.x * c + a.z * s, a.y, -a.x * s + a.z * c};
}
inline Vec TurnZ(Vec a, double angle) {
    double c = std::cos(angle), s = std::sin(angle);
    return {a.x * c - a.y * s, a.x * s + a.y * c, a.z};
}

constexpr double kPi = 3.14159265358979323846;

} // namespace art
