// A shape's drawing list (paths, arcs, texts) built from its kind and two corners, and its flattening into polylines.
//
//   ShapeGeometry g = shapeGeometry("cube", {0, 0}, {120, 120}, 3);
//   for (const auto& line : shapePolylines(g)) hitTest(line);
#pragma once

#include "ui/document/Document.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

struct GeometryPath {
    std::vector<Point> pts;
    /// An edge joins the last point to the first.
    bool closed = false;
    bool dashed = false;
    bool operator==(const GeometryPath&) const = default;
};

/// An axis-aligned elliptical arc from `start` to `end` (radians, start < end) with increasing angle.
struct GeometryArc {
    double cx = 0, cy = 0, rx = 0, ry = 0, start = 0, end = 0;
    bool dashed = false;
    bool operator==(const GeometryArc&) const = default;
};

enum class TextAlign { left, right, center };
[[nodiscard]] std::string_view textAlignName(TextAlign align);

/// A short text anchored on its alphabetic baseline.
struct GeometryText {
    double x = 0, y = 0;
    std::string text;
    TextAlign align = TextAlign::center;
    bool operator==(const GeometryText&) const = default;
};

struct ShapeGeometry {
    std::vector<GeometryPath> paths;
    std::vector<GeometryArc> arcs;
    std::vector<GeometryText> texts;
};

/// An open barb of two strokes at ±0.45 rad from the shaft, tip at `to`:
/// the left barb end, the tip, the right barb end. Barb length max(12, 3.5 · size).
[[nodiscard]] std::array<Point, 3> arrowHead(Point from, Point to, double size);

/// n vertices inscribed in the ellipse (cx, cy, rx, ry), the first at the top centre, running clockwise on the screen.
[[nodiscard]] std::vector<Point> regularPolygon(int n, double cx, double cy, double rx, double ry);

/// The drawing list of `kind` between the corners a and b, for line width `size`;
/// `spacing` is the tick spacing of axes and number lines in world units. Unknown kinds
/// (and `polygon`) give an empty list.
[[nodiscard]] ShapeGeometry shapeGeometry(std::string_view kind, Point a, Point b, double size, double spacing = 40);

/// Number of straight pieces an arc is flattened into: 48 per full turn, at least 8.
[[nodiscard]] int arcSegmentCount(const GeometryArc& arc);

/// The arc as n + 1 points, n = arcSegmentCount(arc).
[[nodiscard]] std::vector<Point> flattenArc(const GeometryArc& arc);

/// Every path (closed ones with their first point repeated at the end), then every arc
/// flattened; texts are left out.
[[nodiscard]] std::vector<std::vector<Point>> shapePolylines(const ShapeGeometry& geometry);

}  // namespace quorvel
