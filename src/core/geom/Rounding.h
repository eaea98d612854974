// The board's two rounding rules for shown numbers: whole numbers with halves upward, fixed decimals with ties away from zero.
#pragma once

#include <string>

namespace quorvel {

/// The nearest whole number, an exact half going toward +∞ (2.5 → 3, −2.5 → −2).
[[nodiscard]] double roundHalfUp(double v);

/// `v` with exactly `decimals` digits after the point, rounded from its exact binary value;
/// an exact tie goes to the larger magnitude (0.25 → "0.3", −0.25 → "−0.3" written "-0.3").
/// A value that rounds to zero is written without a sign; non-finite values are written "NaN",
/// "Infinity" or "-Infinity".
///
///   formatFixed(20.555, 2) == "20.55"   // 20.555 is stored as 20.55499…
[[nodiscard]] std::string formatFixed(double v, int decimals);

}  // namespace quorvel
