// The magic pen's recogniser: a rough stroke becomes a clean line, triangle, quadrilateral, rectangle or ellipse, or stays ink.
//
//   if (std::optional<Item> shape = recognizeShape(*stroke.points, stroke)) commit(*shape);
#pragma once

#include "core/model/Document.h"

#include <optional>
#include <span>
#include <vector>

namespace quorvel {

/// The clean shape for a finished stroke, or nothing when the stroke should stay ink. The
/// result carries `base`'s id, colour and size and nothing else of it; every coordinate is
/// rounded to a tenth. Kinds: `line`, `rect`, `ellipse` (a circle is an ellipse in a square
/// box), or `polygon` with 3 or 4 vertices.
[[nodiscard]] std::optional<Item> recognizeShape(std::span<const Sample> points, const Item& base);

/// A near-equilateral triangle made exact (apex straight up when close), or one near-right
/// corner made exact; the item is a `polygon` with base's id, colour and size.
[[nodiscard]] Item regularizeTriangle(std::span<const Point> corners, const Item& base);

/// An axis-near quadrilateral as a `rect` (squared when its sides are within 12%), any other as a `polygon`.
[[nodiscard]] Item regularizeQuadrilateral(std::span<const Point> corners, const Item& base);

}  // namespace quorvel
