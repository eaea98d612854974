// Fitting helpers of the shape recogniser: resampling, simplification, corners, fit errors, angles.
#pragma once

#include "core/model/Document.h"

#include <span>
#include <vector>

namespace quorvel {

/// n points equally spaced along the polyline's length (padded with the last point if
/// rounding leaves it short). Precondition: points is not empty.
[[nodiscard]] std::vector<Point> resampleStroke(std::span<const Point> points, int n);

/// Ramer–Douglas–Peucker: keeps the points that lie farther than `tolerance` from the chord
/// of their part; first and last always stay.
[[nodiscard]] std::vector<Point> simplifyPolyline(std::span<const Point> points, double tolerance);

/// Corners of a closed stroke: the simplification of the loop that starts and ends at the point
/// farthest from the centroid, then pruned of nearly straight corners and short edges down
/// to no fewer than 3.
[[nodiscard]] std::vector<Point> findCorners(std::span<const Point> points, double tolerance);

/// Mean distance of the points from the closed polygon's nearest edge.
[[nodiscard]] double polygonFitError(std::span<const Point> points, std::span<const Point> polygon);

/// Roughly the mean radial distance of the points from the ellipse, in world units.
[[nodiscard]] double ellipseFitError(std::span<const Point> points, double cx, double cy, double rx, double ry);

/// The angle at b between b→a and b→c in radians (0 … π); a zero-length leg gives π/2.
[[nodiscard]] double vertexAngle(Point a, Point b, Point c);

/// θ moved onto the nearest multiple of π/2 when within `tolerance` of it, else θ.
[[nodiscard]] double snapToAxisAngle(double theta, double tolerance);
/// The recogniser's default tolerance of 7°.
[[nodiscard]] double snapToAxisAngle(double theta);

}  // namespace quorvel
