// Measurement values: the units, length texts, angles, and the angle tool's snapping of its second arm.
#pragma once

#include "core/model/Document.h"

#include <span>
#include <string>
#include <string_view>

namespace quorvel {

/// 40 world units are 1 cm: one square of the board's grid.
inline constexpr double kUnitsPerCentimetre = 40;

struct MeasureUnit {
    std::string_view id;
    /// Shown on the unit chips.
    std::string_view label;
    /// The shown value for a length in centimetres.
    double (*shown)(double centimetres);
    int decimals;
    std::string_view suffix;
};

/// cm, mm, m, in, units — in the order the settings list them.
[[nodiscard]] std::span<const MeasureUnit> measureUnits();

/// A world length as text in `unit` (any unknown unit reads as cm): fixed decimals of the
/// unit, ties away from zero, trailing zeros and a bare point removed, then the suffix.
///
///   formatLength(100, "in") == "1 in"   // 0.984… → "1.0" → "1"
[[nodiscard]] std::string formatLength(double length, std::string_view unit);

/// Unit vector from p to q; (0, 0) when they coincide.
[[nodiscard]] Point unitDirection(Point p, Point q);

/// The angle at v between v→p and v→q, in degrees 0 … 180.
[[nodiscard]] double angleDegrees(Point v, Point p, Point q);

/// Multiples of 5° attract within 1.5°; anything else goes to the whole degree (halves upward).
[[nodiscard]] double snapAngleDegrees(double degrees);

/// Where the angle tool's second arm ends for the pointer at p, vertex v and first arm end a:
/// the pointer's distance from v, at a snapped angle from the first arm. Within 1 unit of v, p itself.
[[nodiscard]] Point snapAngleArm(Point v, Point a, Point p);

/// `angle` and `ruler` items show their measure even when measurements are off.
[[nodiscard]] bool isAlwaysMeasured(const Item& item);

}  // namespace quorvel
