// Small value arithmetic on [x, y] points, shared by the geometry sources (not part of the public API).
#pragma once

#include "core/model/Document.h"

#include <cmath>

namespace quorvel::vec {

[[nodiscard]] constexpr Point add(Point a, Point b) { return {a[0] + b[0], a[1] + b[1]}; }
[[nodiscard]] constexpr Point sub(Point a, Point b) { return {a[0] - b[0], a[1] - b[1]}; }
[[nodiscard]] constexpr Point mul(Point a, double k) { return {a[0] * k, a[1] * k}; }
[[nodiscard]] constexpr Point neg(Point a) { return {-a[0], -a[1]}; }
[[nodiscard]] constexpr double dot(Point a, Point b) { return a[0] * b[0] + a[1] * b[1]; }
[[nodiscard]] constexpr double cross(Point a, Point b) { return a[0] * b[1] - a[1] * b[0]; }
/// The perpendicular (v.y, −v.x); with y downward it points to the left of v on the screen.
[[nodiscard]] constexpr Point per(Point v) { return {v[1], -v[0]}; }
[[nodiscard]] constexpr Point lerp(Point a, Point b, double t) { return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t}; }
[[nodiscard]] constexpr Point mid(Point a, Point b) { return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2}; }
[[nodiscard]] inline double len(Point v) { return std::hypot(v[0], v[1]); }
[[nodiscard]] inline double dist(Point a, Point b) { return std::hypot(b[0] - a[0], b[1] - a[1]); }
[[nodiscard]] constexpr double dist2(Point a, Point b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    return dx * dx + dy * dy;
}
/// Precondition: v is not the zero vector.
[[nodiscard]] inline Point unit(Point v) { return mul(v, 1 / len(v)); }
/// Angle of the direction a → b, from atan2 (clockwise on the screen when positive).
[[nodiscard]] inline double angleOf(Point a, Point b) { return std::atan2(b[1] - a[1], b[0] - a[0]); }
/// p turned about c by theta; with y downward a positive theta turns clockwise on the screen.
[[nodiscard]] inline Point rotateAround(Point p, Point c, double theta) {
    const double dx = p[0] - c[0], dy = p[1] - c[1];
    const double cs = std::cos(theta), sn = std::sin(theta);
    return {dx * cs - dy * sn + c[0], dx * sn + dy * cs + c[1]};
}
[[nodiscard]] inline Point polar(Point c, double r, double phi) { return {c[0] + r * std::cos(phi), c[1] + r * std::sin(phi)}; }
[[nodiscard]] inline Point roundedTenth(Point p) { return {roundTenth(p[0]), roundTenth(p[1])}; }

inline constexpr double pi = 3.14159265358979323846;
[[nodiscard]] constexpr double radians(double degrees) { return degrees * pi / 180; }

}  // namespace quorvel::vec
