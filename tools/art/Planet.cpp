// The planet: a banded sphere with storms, a ring in its equator's plane, each shadowing the
// other. Rays run along the view axis into the planet's own frame (y its axis, the ring in
// y = 0).
#include "tools/art/Canvas.h"
#include "tools/art/Figures.h"

#include <algorithm>

namespace art {

namespace {

constexpr double kTilt = 0.40;                 // the ring plane towards the viewer
constexpr double kRoll = -0.30;                // the axis leaning to the right
constexpr double kInner = 1.32, kOuter = 1.70; // ring edges, in planet radii

Vec ToPlanet(Vec v) {
    return TurnX(TurnZ(v, -kRoll), -kTilt);
}

// How dense the ring is at a distance r (in planet radii): three soft ringlets, one clear gap.
double RingDensity(double r) {
    if (r < kInner || r > kOuter) return 0;
    if (r > 1.52 && r < 1.56) return 0; // the gap
    double u = (r - kInner) / (kOuter - kInner);
    return 0.62 + 0.22 * std::cos(u * 14.0) + 0.16 * u;
}

// Band colour of the sphere at a point of its surface (unit radius), spun by `spin`.
Sample Surface(Vec p, double spin) {
    double lat = std::asin(std::clamp(p.y, -1.0, 1.0));
    double lon = std::atan2(p.z, p.x) + spin;
    double wave = 0.45 * std::sin(4 * lon + 1.5 * lat) * std::cos(2 * lat);
    double band = std::sin(lat * 5.0 + wave);
    // Four storms in the northern band, one a quarter turn from the next.
    double q = std::remainder(lon, kPi / 2) / 0.36, v = (lat - 0.30) / 0.14;
    double storm = q * q + v * v;
    Sample s;
    s.hit = true;
    if (storm < 1) {
        s.ramp = Ramp::Violet;
        s.brightness = 1.0 - 0.35 * storm;
    } else {
        s.ramp = band > 0.45 ? Ramp::Violet : Ramp::Teal;
        s.brightness = 0.80 + 0.10 * std::sin(lat * 17 + 2 * wave) - 0.08 * std::abs(band);
    }
    return s;
}

} // namespace

std::vector<uint8_t> DrawPlanet(int size, double turn) {
    double centre = size / 2.0, radius = size * 0.27;
    Vec light = ToPlanet(Normalized({-0.75, 0.40, 0.55}));
    Vec view = ToPlanet({0, 0, 1});
    double spin = turn * kPi / 2;
    return Draw(size, [&](double px, double py) {
        // The ray (x, y, t) for t falling, in planet radii.
        Vec origin = ToPlanet({(px - centre) / radius, (centre - py) / radius, 0});
        Vec along = view * -1;
        // Sphere: the hit nearest the viewer.
        double b = Dot(origin, along), c = Dot(origin, origin) - 1, disc = b * b - c;
        double tSphere = disc >= 0 ? -b - std::sqrt(disc) : 1e9;
        // Ring plane.
        double tRing = std::abs(along.y) > 1e-9 ? -origin.y / along.y : 1e9;
        Vec onRing = origin + along * tRing;
        double density = RingDensity(std::hypot(onRing.x, onRing.z));
        Sample s;
        if (density > 0 && tRing < tSphere) {
            // The ring, dark where the planet hides the light.
            Vec toSun = light;
            double bb = Dot(onRing, toSun), cc = Dot(onRing, onRing) - 1;
            bool shaded = bb < 0 && bb * bb - cc > 0;
            s.hit = true;
            s.ramp = Ramp::Ice;
            s.brightness = (shaded ? 0.12 : 0.55 + 0.45 * std::abs(light.y)) * density + 0.06;
            return s;
        }
        if (tSphere > 1e8) return s;
        Vec p = origin + along * tSphere; // unit normal too
        s = Surface(p, spin);
        double lit = std::clamp(Dot(p, light) * 1.15 + 0.1, 0.0, 1.0);
        lit = lit * lit * (3 - 2 * lit); // a soft terminator
        // The ring's shadow on the sphere.
        if (std::abs(light.y) > 1e-9) {
            double t = -p.y / light.y;
            if (t > 0) {
                Vec q = p + light * t;
                lit *= 1 - 0.75 * RingDensity(std::hypot(q.x, q.z));
            }
        }
        double rim = std::pow(1 - std::max(0.0, Dot(p, view)), 3);
        s.brightness = s.brightness * (0.06 + 0.94 * lit) + 0.22 * rim;
        return s;
    });
}

} // namespace art
