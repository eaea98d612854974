// Painting a shape's drawing list with QPainter.
#pragma once

#include "core/geom/ShapeGeometry.h"

#include <QColor>
#include <QPainter>

namespace quorvel {

/// Strokes every path and arc of `geometry` in `colour` at `width` (round caps and joins;
/// dashed entries with dash max(6, 2.4·width) and gap max(5, 2·width)), then fills its texts
/// in weight 600 at max(16, 3·width) units. Uses the painter's current transform; leaves its
/// state as it found it.
void drawShapeGeometry(QPainter& painter, const ShapeGeometry& geometry, const QColor& colour, double width);

}  // namespace quorvel
