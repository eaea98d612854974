// The shape kind table: one row per catalogue kind, in catalogue order.
#include "core/geom/ShapeKindTable.h"

#include <algorithm>

namespace quorvel::shapes {

namespace {

using enum DragRule;

constexpr ShapeKindRow kRows[] = {
    // kind, label, group, sets, drag, icon spacing, drawing list, annotation
    {ItemKind::line, "Line segment", "Lines", lineKind, free, 5, lineGeometry, lengthMarks},
    {ItemKind::arrow, "Arrow / ray", "Lines", lineKind, free, 5, arrowGeometry, lengthMarks},
    {ItemKind::doubleArrow, "Line (both ways)", "Lines", lineKind, free, 5, doubleArrowGeometry, lengthMarks},
    {ItemKind::ruler, "Ruler (length)", "Measure", lineKind, free, 5, rulerGeometry, lengthMarks},
    // The angle tool's items carry a vertex and are measured apart; this row serves its icon.
    {ItemKind::angle, "Angle (degrees)", "Measure", noSet, free, 5, angleIconGeometry, nullptr},
    {ItemKind::rect, "Rectangle", "2D shapes", polygonKind, free, 5, rectGeometry, outlinePolygonMarks},
    {ItemKind::square, "Square", "2D shapes", equalSideKind | polygonKind, equalSides, 5, rectGeometry, outlinePolygonMarks},
    {ItemKind::circle, "Circle", "2D shapes", equalSideKind, equalSides, 5, ellipseGeometry, circleMarks},
    {ItemKind::ellipse, "Ellipse", "2D shapes", noSet, free, 5, ellipseGeometry, ellipseMarks},
    {ItemKind::triangle, "Triangle", "2D shapes", polygonKind, free, 5, triangleGeometry, outlinePolygonMarks},
    {ItemKind::rightTriangle, "Right triangle", "2D shapes", polygonKind, free, 5, rightTriangleGeometry, outlinePolygonMarks},
    {ItemKind::parallelogram, "Parallelogram", "2D shapes", polygonKind, free, 5, parallelogramGeometry, outlinePolygonMarks},
    {ItemKind::rhombus, "Rhombus", "2D shapes", polygonKind, free, 5, rhombusGeometry, outlinePolygonMarks},
    {ItemKind::trapezium, "Trapezium", "2D shapes", polygonKind, free, 5, trapeziumGeometry, outlinePolygonMarks},
    {ItemKind::pentagon, "Pentagon", "2D shapes", polygonKind, free, 5, pentagonGeometry, outlinePolygonMarks},
    {ItemKind::hexagon, "Hexagon", "2D shapes", polygonKind, free, 5, hexagonGeometry, outlinePolygonMarks},
    {ItemKind::octagon, "Octagon", "2D shapes", polygonKind, free, 5, octagonGeometry, outlinePolygonMarks},
    {ItemKind::semicircle, "Semicircle", "2D shapes", noSet, halfCircle, 5, semicircleGeometry, semicircleMarks},
    {ItemKind::cube, "Cube", "3D solids", equalSideKind, equalSides, 5, boxSolidGeometry, boxSolidMarks},
    {ItemKind::cuboid, "Cuboid", "3D solids", noSet, free, 5, boxSolidGeometry, boxSolidMarks},
    {ItemKind::cylinder, "Cylinder", "3D solids", noSet, free, 5, cylinderGeometry, cylinderMarks},
    {ItemKind::cone, "Cone", "3D solids", noSet, free, 5, coneGeometry, coneMarks},
    {ItemKind::sphere, "Sphere", "3D solids", equalSideKind, equalSides, 5, sphereGeometry, sphereMarks},
    {ItemKind::hemisphere, "Hemisphere", "3D solids", noSet, free, 5, hemisphereGeometry, hemisphereMarks},
    {ItemKind::pyramid, "Pyramid", "3D solids", noSet, free, 5, pyramidGeometry, pyramidMarks},
    {ItemKind::axes, "X\u2013Y axes", "Graphs", noSet, free, 5, axesGeometry, nullptr},
    {ItemKind::numberLine, "Number line", "Graphs", noSet, free, 4, numberLineGeometry, nullptr},
};

}  // namespace

ShapeBox makeShapeBox(ItemKind kind, Point a, Point b, double size, double spacing) {
    ShapeBox box;
    box.kind = kind;
    box.a = a;
    box.b = b;
    box.x0 = std::min(a[0], b[0]);
    box.x1 = std::max(a[0], b[0]);
    box.y0 = std::min(a[1], b[1]);
    box.y1 = std::max(a[1], b[1]);
    box.w = box.x1 - box.x0;
    box.h = box.y1 - box.y0;
    box.cx = (box.x0 + box.x1) / 2;
    box.cy = (box.y0 + box.y1) / 2;
    box.size = size;
    box.spacing = spacing;
    return box;
}

std::span<const ShapeKindRow> shapeKindRows() { return kRows; }

const ShapeKindRow* findShapeKind(ItemKind kind) {
    const auto* row = std::find_if(std::begin(kRows), std::end(kRows), [&](const ShapeKindRow& r) { return r.kind == kind; });
    return row == std::end(kRows) ? nullptr : row;
}

}  // namespace quorvel::shapes
