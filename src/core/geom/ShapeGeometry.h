// A shape's drawing list (paths, arcs, texts) built from its kind and two corners, and its flattening into polylines.
//
//   ShapeGeometry g = shapeGeometry(ItemKind::cube, {0, 0}, {120, 120}, 3);
//   for (const auto& line : shapePolylines(g)) hitTest(line);
#pragma once

#include "core/model/Document.h"

#include <array>
#include <optional>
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
    /// Ticks were left out because too many would be drawn: the list is only good for the area
    /// it was built for, and a painter builds it again for the area it shows.
    bool ticksLeftOut = false;
};

/// A rectangle of the board in world units.
struct WorldRect {
    double left = 0, top = 0, right = 0, bottom = 0;
};

/// The most ticks one axis of an axes or number line gets. No picture of the board is wider
/// than 8000 pixels, so more would lie under a pixel apart: the axis then gets none.
inline constexpr double kMaxAxisTicks = 8192;

/// An open barb of two strokes at ±0.45 rad from the shaft, tip at `to`:
/// the left barb end, the tip, the right barb end. Barb length max(12, 3.5 · size).
[[nodiscard]] std::array<Point, 3> arrowHead(Point from, Point to, double size);

/// n vertices inscribed in the ellipse (cx, cy, rx, ry), the first at the top centre, running clockwise on the screen.
[[nodiscard]] std::vector<Point> regularPolygon(int n, double cx, double cy, double rx, double ry);

/// The drawing list of `kind` between the corners a and b, for line width `size`;
/// `spacing` is the tick spacing of axes and number lines in world units. Unknown kinds
/// (and `polygon`) give an empty list. With `visible`, axes and number lines get only the
/// ticks (and labels) that can reach into that area, and at most kMaxAxisTicks per axis
/// counted there instead of over the whole shape.
[[nodiscard]] ShapeGeometry shapeGeometry(ItemKind kind, Point a, Point b, double size, double spacing = 40,
                                          const std::optional<WorldRect>& visible = std::nullopt);

/// Number of straight pieces an arc is flattened into: 48 per full turn, at least 8.
[[nodiscard]] int arcSegmentCount(const GeometryArc& arc);

/// The arc as n + 1 points, n = arcSegmentCount(arc).
[[nodiscard]] std::vector<Point> flattenArc(const GeometryArc& arc);

/// Every path (closed ones with their first point repeated at the end), then every arc
/// flattened; texts are left out.
[[nodiscard]] std::vector<std::vector<Point>> shapePolylines(const ShapeGeometry& geometry);

}  // namespace quorvel
