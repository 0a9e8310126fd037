// The star: two five-pointed pyramids back to back, flat facets lit by a near point light.
#include "tools/art/Canvas.h"
#include "tools/art/Figures.h"

#include <algorithm>

namespace art {

namespace {

struct Facet {
    Vec a, b, c, normal; // normal outward, towards the viewer (z up out of the picture)
};

constexpr double kTilt = 0.26; // the viewer looks down on the star a little

std::vector<Facet> Facets(double radius, double angle) {
    double inner = 0.44 * radius, depth = 0.34 * radius;
    Vec rim[10];
    for (int i = 0; i < 10; i++) {
        double r = i % 2 ? inner : radius, a = kPi / 2 + i * kPi / 5;
        rim[i] = {r * std::cos(a), r * std::sin(a), 0};
    }
    auto place = [&](Vec v) { return TurnX(TurnY(v, angle), kTilt); };
    std::vector<Facet> out;
    for (int i = 0; i < 10; i++) {
        for (double apex : {depth, -depth}) {
            Facet f{place({0, 0, apex}), place(rim[i]), place(rim[(i + 1) % 10]), {}};
            f.normal = Normalized(Cross(f.b - f.a, f.c - f.a));
            if (f.normal.z < 0) f.normal = f.normal * -1;
            if (f.normal.z > 1e-6) out.push_back(f);
        }
    }
    return out;
}

// Where the facet lies over (x, y), as its depth; false when it does not.
bool DepthAt(const Facet& f, double x, double y, double* z) {
    auto side = [&](Vec p, Vec q) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
    double s0 = side(f.a, f.b), s1 = side(f.b, f.c), s2 = side(f.c, f.a);
    bool inside = (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    if (!inside) return false;
    const Vec& n = f.normal;
    *z = f.a.z - (n.x * (x - f.a.x) + n.y * (y - f.a.y)) / n.z;
    return true;
}

double Brightness(Vec p, Vec n, double radius) {
    Vec key = Normalized(Vec{-1.3 * radius, 1.5 * radius, 2.4 * radius} - p);
    Vec fill = Normalized({1.0, -0.5, 0.6});
    Vec half = Normalized(key + Vec{0, 0, 1});
    double diffuse = std::max(0.0, Dot(n, key));
    double gleam = std::pow(std::max(0.0, Dot(n, half)), 40);
    return 0.10 + 0.60 * diffuse + 0.16 * std::max(0.0, Dot(n, fill)) + 0.70 * gleam;
}

} // namespace

std::vector<uint8_t> DrawStar(int size, double turn) {
    double centre = size / 2.0, radius = size * 0.46;
    std::vector<Facet> facets = Facets(radius, turn * kPi);
    return Draw(size, [&](double px, double py) {
        double x = px - centre, y = centre - py;
        const Facet* nearest = nullptr;
        double best = -1e9, z;
        for (const Facet& f : facets) {
            if (DepthAt(f, x, y, &z) && z > best) {
                best = z;
                nearest = &f;
            }
        }
        Sample s;
        if (!nearest) return s;
        s.hit = true;
        s.ramp = Ramp::Gold;
        s.brightness = Brightness({x, y, best}, nearest->normal, radius);
        return s;
    });
}

} // namespace art
