// The toolbar's line icons as vector paths in a 24 × 24 box, and the shape kinds' icons from their drawing lists.
//
//   paintIcon(painter, "undo", QRectF(16, 16, 24, 24), palette.text);
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <string_view>
#include <vector>

class QPainter;

namespace quorvel {

/// The names `iconPath` knows, in the order of the icon table.
[[nodiscard]] const std::vector<std::string_view>& iconNames();

/// The outline of icon `name` in the 24 × 24 box, to be stroked; empty for an unknown name.
[[nodiscard]] QPainterPath iconPath(std::string_view name);

/// Strokes icon `name` into `box` (24 × 24 units scaled to the box) at width 1.8 units,
/// round caps and joins, no fill.
void paintIcon(QPainter& painter, std::string_view name, const QRectF& box, const QColor& colour);

/// One stroked path of a shape kind's icon.
struct ShapeIconStroke {
    QPainterPath path;
    bool dashed = false;
};
/// The shape kind's icon paths (from the geometry's "M…L…Z" texts) in the 24 × 24 box.
[[nodiscard]] std::vector<ShapeIconStroke> shapeIconStrokes(std::string_view kind);

/// `ShapeIcon`: the kind's drawing list in `box`, width 1.7 units, dashes 2 2.2.
void paintShapeIcon(QPainter& painter, std::string_view kind, const QRectF& box, const QColor& colour);

}  // namespace quorvel
