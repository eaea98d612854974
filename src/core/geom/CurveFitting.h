// Cubic Bézier curves fitted to a closed polygon: few pieces for a densely flattened outline.
#pragma once

#include "core/model/Document.h"

#include <span>
#include <vector>

namespace quorvel {

/// One piece of a fitted loop, from the end of the piece before it (or the loop's start).
/// A straight piece is the line to `end`; its control points lie on that line.
struct CurvePiece {
    Point c1{};
    Point c2{};
    Point end{};
    bool straight = false;
};

/// A closed chain of pieces: the last piece ends at `start`.
struct CurveLoop {
    Point start{};
    std::vector<CurvePiece> pieces;
};

/// Cubic pieces that follow the closed `polygon`, whose vertices lie on an outline and whose edges
/// are chords of it: every vertex lies within `tolerance` of the fitted curve, and halfway between
/// two vertices the curve keeps within twice that of their edge. Where the polygon turns sharply
/// the loop has a corner; elsewhere neighbouring pieces share their tangent. Fewer than two distinct points give an empty loop;
/// points that are not finite are left out. With a `grid` above 0 every point of the loop (ends and
/// control points) is a whole multiple of it, and the tolerance holds for the loop as rounded.
/// Precondition: a grid's rounding, grid/√2, is less than 7/8 of the tolerance (the other eighth
/// is what merging nearly coincident vertices may use).
[[nodiscard]] CurveLoop fitClosedCurve(std::span<const Point> polygon, double tolerance, double grid = 0);

}  // namespace quorvel
