// The one place that decides, per shape kind, its label, group, kind sets, drag rule, drawing list and annotation.
// What every item kind is to painting, picking and the log is `ItemKind.h`'s table.
#pragma once

#include "core/geom/MeasurementMarks.h"
#include "core/geom/ShapeGeometry.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quorvel::shapes {

/// The corners of a shape and the box they span.
struct ShapeBox {
    ItemKind kind = ItemKind::unknown;
    Point a{}, b{};
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0, w = 0, h = 0, cx = 0, cy = 0;
    double size = 0;
    double spacing = 40;
    /// Where the drawing can be seen; nothing means everywhere.
    std::optional<WorldRect> visible;

    // The depths of the 3D solids, shared by their drawing and their labels.
    /// Cube and cuboid: the offset of the back face.
    [[nodiscard]] double boxDepth() const { return 0.3 * std::min(w, h); }
    /// Cylinder and cone: the half-height of the elliptic faces.
    [[nodiscard]] double rimDepth() const { return std::min(0.14 * h, 0.25 * w); }
    /// Hemisphere: the half-height of the flat face.
    [[nodiscard]] double bowlDepth() const { return std::min(0.22 * h, 0.18 * w); }
    /// Pyramid: the offset of the base's back corners.
    [[nodiscard]] double pyramidDepth() const { return 0.28 * std::min(w, h); }
};
[[nodiscard]] ShapeBox makeShapeBox(ItemKind kind, Point a, Point b, double size, double spacing);

using GeometryBuilder = void (*)(const ShapeBox&, ShapeGeometry&);
using MarkBuilder = void (*)(const ShapeBox&, std::string_view unit, std::vector<MeasureMark>&);

enum KindSet : unsigned { noSet = 0, lineKind = 1, equalSideKind = 2, polygonKind = 4 };
enum class DragRule { free, equalSides, halfCircle };

struct ShapeKindRow {
    ItemKind kind;
    std::string_view label;
    std::string_view group;
    unsigned sets;
    DragRule drag;
    /// Tick spacing of the 24-unit icon.
    double iconSpacing;
    GeometryBuilder geometry;
    /// Null: the kind has no annotation.
    MarkBuilder marks;
};

[[nodiscard]] std::span<const ShapeKindRow> shapeKindRows();
/// The row of `kind`, or null when it is not a catalogue kind.
[[nodiscard]] const ShapeKindRow* findShapeKind(ItemKind kind);

// Drawing lists (ShapeGeometry.cpp).
void lineGeometry(const ShapeBox&, ShapeGeometry&);
void arrowGeometry(const ShapeBox&, ShapeGeometry&);
void doubleArrowGeometry(const ShapeBox&, ShapeGeometry&);
void rulerGeometry(const ShapeBox&, ShapeGeometry&);
void angleIconGeometry(const ShapeBox&, ShapeGeometry&);
void rectGeometry(const ShapeBox&, ShapeGeometry&);
void ellipseGeometry(const ShapeBox&, ShapeGeometry&);
void triangleGeometry(const ShapeBox&, ShapeGeometry&);
void rightTriangleGeometry(const ShapeBox&, ShapeGeometry&);
void parallelogramGeometry(const ShapeBox&, ShapeGeometry&);
void rhombusGeometry(const ShapeBox&, ShapeGeometry&);
void trapeziumGeometry(const ShapeBox&, ShapeGeometry&);
void pentagonGeometry(const ShapeBox&, ShapeGeometry&);
void hexagonGeometry(const ShapeBox&, ShapeGeometry&);
void octagonGeometry(const ShapeBox&, ShapeGeometry&);
void semicircleGeometry(const ShapeBox&, ShapeGeometry&);
void boxSolidGeometry(const ShapeBox&, ShapeGeometry&);
void cylinderGeometry(const ShapeBox&, ShapeGeometry&);
void coneGeometry(const ShapeBox&, ShapeGeometry&);
void sphereGeometry(const ShapeBox&, ShapeGeometry&);
void hemisphereGeometry(const ShapeBox&, ShapeGeometry&);
void pyramidGeometry(const ShapeBox&, ShapeGeometry&);
void axesGeometry(const ShapeBox&, ShapeGeometry&);
void numberLineGeometry(const ShapeBox&, ShapeGeometry&);

// Annotations (MeasurementMarks.cpp).
void lengthMarks(const ShapeBox&, std::string_view, std::vector<MeasureMark>&);
void circleMarks(const ShapeBox&, std::string_view, std::vector<MeasureMark>&);
void ellipseMarks(const ShapeBox&, std::string_view, std::vector<MeasureMark>&);
void semicircleMarks(const ShapeBox&, std::string_view, std::vector<MeasureMark>&);
void boxSolidMarks(const ShapeBox&, std::string_view, std::vector<MeasureMark>&);
void cylinderMarks(const ShapeBox&, std::string_view, std::vector<MeasureMark>&);
void coneMarks(const ShapeBox&, std::string_view, std::vector<MeasureMark>&);
void sphereMarks(const ShapeBox&, std::string_view, std::vector<MeasureMark>&);
void hemisphereMarks(const ShapeBox&, std::string_view, std::vector<MeasureMark>&);
void pyramidMarks(const ShapeBox&, std::string_view, std::vector<MeasureMark>&);
void outlinePolygonMarks(const ShapeBox&, std::string_view, std::vector<MeasureMark>&);

}  // namespace quorvel::shapes
