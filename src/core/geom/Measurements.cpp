// Units and length texts, angles between arms, and the angle tool's arm snapping.
#include "core/geom/Measurements.h"

#include "core/geom/Rounding.h"
#include "core/geom/Vector.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

using namespace vec;

namespace {

// Turns world lengths into shown text and pointer positions into snapped angles. A length goes
// through centimetres to the unit's own function, is rounded by formatFixed and then loses its
// trailing zeros; the first table row also serves as the fallback unit. Snapping works on the
// signed difference between the two arms, so its steps count from the first arm and not from the x
// axis.
constexpr MeasureUnit kUnits[] = {
    {"cm", "cm", [](double n) { return n; }, 1, " cm"},
    {"mm", "mm", [](double n) { return n * 10; }, 0, " mm"},
    {"m", "m", [](double n) { return n / 100; }, 3, " m"},
    {"in", "inch", [](double n) { return n / 2.54; }, 1, " in"},
    {"units", "units", [](double n) { return n; }, 1, ""},
};

// Brings an angle difference into (−π, π].
double wrapAngle(double a) {
    // An infinite angle would keep the loops below running for ever, since adding or subtracting
    // 2π does not change it.
    if (!std::isfinite(a)) return a;
    while (a <= -pi) a += 2 * pi;
    while (a > pi) a -= 2 * pi;
    return a;
}

}  // namespace

std::span<const MeasureUnit> measureUnits() { return kUnits; }

std::string formatLength(double length, std::string_view unit) {
    const auto* found = std::find_if(std::begin(kUnits), std::end(kUnits), [&](const MeasureUnit& u) { return u.id == unit; });
    const MeasureUnit& u = found == std::end(kUnits) ? kUnits[0] : *found;
    std::string text = formatFixed(u.shown(length / kUnitsPerCentimetre), u.decimals);
    // Without a point the zeros are part of the number: 400 world units in mm give "100", which
    // must not shrink to "1".
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return text + std::string(u.suffix);
}

Point unitDirection(Point p, Point q) {
    const Point d = sub(q, p);
    double length = len(d);
    if (length == 0) length = 1;
    return mul(d, 1 / length);
}

double angleDegrees(Point v, Point p, Point q) {
    // Rounding can push the dot product just past ±1, where acos gives NaN. An arm of no length
    // has direction (0, 0), so the result is 90.
    return std::acos(std::clamp(dot(unitDirection(v, p), unitDirection(v, q)), -1.0, 1.0)) * 180 / pi;
}

double snapAngleDegrees(double degrees) {
    const double five = roundHalfUp(degrees / 5) * 5;
    // 43.6 is 1.4 away from 45 and becomes 45; 43.4 is 1.6 away and becomes 43.
    return std::fabs(degrees - five) < 1.5 ? five : roundHalfUp(degrees);
}

Point snapAngleArm(Point v, Point a, Point p) {
    const double r = dist(p, v);
    // Written as a negation so that a NaN distance also returns p.
    if (!(r >= 1)) return p;
    const double base = angleOf(v, a);
    const double degrees = wrapAngle(angleOf(v, p) - base) * 180 / pi;
    return polar(v, r, base + snapAngleDegrees(degrees) * pi / 180);
}

bool isAlwaysMeasured(const Item& item) { return kindTraits(item.kind).labels == Labels::always; }

}  // namespace quorvel
