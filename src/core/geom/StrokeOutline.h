// Pressure-shaped ink: raw samples → streamlined stroke samples → one closed outline polygon.
//
//   StrokeOptions options;
//   options.size = 6;
//   options.last = true;
//   std::vector<Point> outline = strokeOutline(item.points.value(), options);
#pragma once

#include "core/model/Document.h"

#include <numbers>
#include <span>
#include <variant>
#include <vector>

namespace quorvel {

/// Caps, dots and corner arcs turn by multiples of this rather than π, so that
/// consecutive arc points overlap slightly and fill without hairline gaps.
inline constexpr double halfTurnAngle = std::numbers::pi + 0.0001;

/// Maps 0 … 1 to 0 … 1; null means the option's default.
using Easing = double (*)(double);

struct StrokeEndOptions {
    /// true: a round cap; false: a flat cap.
    bool cap = true;
    /// false: no taper; true: taper over max(size, stroke length); a number: over that length.
    std::variant<bool, double> taper = false;
    /// Null: t·(2 − t) at the start, (t − 1)³ + 1 at the end.
    Easing easing = nullptr;
};

struct StrokeOptions {
    double size = 16;
    /// How strongly pressure changes the width; 0 keeps the width constant.
    double thinning = 0.5;
    /// (size · smoothing)² is the squared minimum spacing of outline points on a side.
    double smoothing = 0.5;
    /// How strongly each point is pulled toward its predecessor.
    double streamline = 0.5;
    bool simulatePressure = true;
    /// Applied to the pressure term of the radius; null is the identity.
    Easing easing = nullptr;
    StrokeEndOptions start;
    StrokeEndOptions end;
    /// The stroke is finished: its final point is taken exactly instead of trailing.
    bool last = false;
};

/// One kept point after preparation.
struct StrokeSample {
    Point point{};
    double pressure = 0.5;
    /// Unit vector from this sample back to the previous kept one (against the travel).
    Point vector{};
    double distance = 0;
    double runningLength = 0;
};

/// size · easing(0.5 − thinning · (0.5 − pressure)).
[[nodiscard]] double strokeRadius(double size, double thinning, double pressure, Easing easing);

/// Pressure derived from drawing speed: long steps pull it down fast, short ones let it recover toward 1.
[[nodiscard]] double simulatedPressure(double previous, double distance, double size);

/// Streamlines the points and drops the noisy start. A pressure below 0 or NaN counts as
/// missing (0.25 for the first point, 0.5 for the others). Reads `streamline`, `size`, `last`.
[[nodiscard]] std::vector<StrokeSample> strokeSamples(std::span<const Sample> points, const StrokeOptions& options);

/// The closed outline polygon (the closing edge is implied), to be filled with the non-zero
/// rule. Empty for no samples or a size ≤ 0.
[[nodiscard]] std::vector<Point> outlineFromSamples(std::span<const StrokeSample> samples, const StrokeOptions& options);

/// outlineFromSamples(strokeSamples(points, options), options).
[[nodiscard]] std::vector<Point> strokeOutline(std::span<const Sample> points, const StrokeOptions& options);

}  // namespace quorvel
